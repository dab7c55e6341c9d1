// Protected content: the DRM client gets its data, and every fragment carries the chosen system's box.
#include "e2e/harness/EndToEnd.h"
#include "support/Mp4Builder.h"

namespace e2e {
namespace {

using namespace testsupport;
using testing::Each;
using testing::ElementsAreArray;
using testing::Field;

// PlayReady's data comes with the manifest, Widevine's with the initialisation segment.
constexpr char kDescriptors[] = R"(
    <ContentProtection schemeIdUri="urn:mpeg:dash:mp4protection:2011" value="cenc"/>
    <ContentProtection schemeIdUri="urn:uuid:edef8ba9-79d6-4ace-a3c8-27dcd51d21ed"/>
    <ContentProtection schemeIdUri="urn:uuid:9a04f079-9840-4286-ab92-e65be0885f95">
        <cenc:pssh>AAAAJnBzc2gAAAAAmgTweZhAQoarkuZb4IhflQAAAAZoZWFkZXI=</cenc:pssh>
    </ContentProtection>)";
const std::string kPlayReady = Pssh(kPlayReadySystemId, "header");
const std::string kWidevine = Pssh(kWidevineSystemId, "licence request");
const std::string kCommon = Pssh(FromHex("1077efec-c0b2-4d02-ace3-3c1e52e2fb4b"), "\xff");

struct ProtectionRow {
    const char* name;
    const char* suffix;
    std::string inEachFragment;
    int drmType;  // 0 when none is announced
    DashEventCode dataEvent;
    std::vector<std::string> data;
};

const ProtectionRow kProtections[] = {
    {"HighestPriority", "", kPlayReady, 1, DASH_EVENT_PSSH, {"header"}},
    {"ChosenByTheApplication", "|DRM_TYPE=DRM_TYPE_WIDEVINE", kWidevine, 8, DASH_EVENT_PSSH, {kWidevine}},
    {"CommonEncryption", "|DRM_TYPE=DRM_TYPE_CENC", kCommon, 0, DASH_EVENT_INIT_DATA, {kPlayReady, kWidevine}},
};

using Protection = EndToEndTable<ProtectionRow>;
INSTANTIATE_TEST_SUITE_P(, Protection, testing::ValuesIn(kProtections), RowName());

TEST_P(Protection, ReachesTheDecryptorAndLeavesTheSamplesAlone)
{
    const ProtectionRow& row = GetParam();
    const Synthetic spec{kVideo, "v"};
    Track video = spec.Make();
    video.media.init = spec.Init(kWidevine);
    ASSERT_EQ(Open(OnePeriod({{video, "", kDescriptors}}), row.suffix), DASH_OK);
    ASSERT_TRUE(Delivers(host, {video}));

    EXPECT_THAT(FindBoxes(host.Bytes(kVideo), "moov/pssh"), testing::IsEmpty());
    EXPECT_THAT(FindBoxes(host.Bytes(kVideo), "moof/pssh"),
                AllOf(testing::SizeIs(kClipSegments), Each(Field(&Mp4Box::bytes, row.inEachFragment))));
    EXPECT_THAT(host.Events(DASH_EVENT_DRM_TYPE),
                AllOf(testing::SizeIs(row.drmType ? kClipSegments : 0), Each(Field(&HostEvent::param, row.drmType))));
    std::vector<std::string> data;
    for (const HostEvent& event : host.Events(row.dataEvent)) data.push_back(event.bytes);
    EXPECT_THAT(data, ElementsAreArray(row.data));
}

// Keys that change with every segment, each named by a sample group of the fragment, while the track's defaults name
// none and give vectors of another size.
struct KeyRotationRow {
    const char* name;
    bool groupsInInitialisation;  // else in each 'traf'
    uint8_t groupVectorSize;      // those in each 'senc' are 16 bytes long
};

const KeyRotationRow kKeyRotations[] = {
    {"GroupsInEachFragment", false, 16},
    {"GroupsInTheInitialisation", true, 16},
    {"GroupsWhoseVectorsDoNotFit", false, 8},
};

std::string KeyId(size_t index)
{
    return std::string(15, 'k') + static_cast<char>('0' + index);
}

std::string Sgpd(const std::vector<std::string>& entries)
{
    std::string payload = "seig" + U32(20) + U32(static_cast<uint32_t>(entries.size()));
    for (const std::string& entry : entries) payload += entry;
    return FullBox("sgpd", 1, 0, payload);
}

std::string Licence(size_t index)
{
    return Pssh(kWidevineSystemId, "licence for " + KeyId(index));
}

Track KeyRotatingVideo(const KeyRotationRow& row)
{
    const Synthetic spec{kVideo, "v"};
    Track video = spec.Make();
    std::vector<std::string> groups;
    for (size_t i = 0; i < video.media.segments.size(); ++i)
        groups.push_back(Zeros(2) + U8(1) + U8(row.groupVectorSize) + KeyId(i));

    const std::string tenc = FullBox("tenc", 0, 0, Zeros(2) + U8(1) + U8(8) + Zeros(16));
    const std::string sinf =
        Box("sinf", Box("frma", "avc1") + FullBox("schm", 0, 0, "cenc" + U32(0x10000)) + Box("schi", tenc));
    TrackSpec track{"vide",
                    {VideoSampleEntry("encv", Box("avcC", "config") + sinf)},
                    1,
                    Synthetic::kTimescale,
                    Synthetic::kSampleMs};
    if (row.groupsInInitialisation) track.stblExtra = Sgpd(groups);
    video.media.init = InitSegment(track);

    constexpr uint16_t kClearBytes = 10;
    for (size_t i = 0; i < video.media.segments.size(); ++i) {
        std::string& segment = video.media.segments[i];
        const std::vector<Mp4Sample> samples = ExtractSamples(spec.Init() + segment);
        FragmentSpec fragment{{}, samples.at(0).decodeTime};
        std::string senc = U32(static_cast<uint32_t>(samples.size()));
        for (const Mp4Sample& sample : samples) {
            fragment.samples.push_back(sample.bytes);
            senc += "0123456789abcdef" + U16(1) + U16(kClearBytes) +
                    U32(static_cast<uint32_t>(sample.bytes.size() - kClearBytes));
        }
        const auto group = static_cast<uint32_t>(row.groupsInInitialisation ? i + 1 : 0x10001);
        fragment.trafExtra =
            FullBox("sbgp", 0, 0, "seig" + U32(1) + U32(static_cast<uint32_t>(samples.size())) + U32(group)) +
            (row.groupsInInitialisation ? "" : Sgpd({groups[i]})) + FullBox("senc", 0, 2, senc);
        fragment.moofExtra = Licence(i);
        segment = SplitBoxes(segment).at(0).bytes + Fragment(fragment);
    }
    return video;
}

std::string Concatenated(const std::vector<Mp4Box>& boxes)
{
    std::string bytes;
    for (const Mp4Box& box : boxes) bytes += box.bytes;
    return bytes;
}

using KeyRotation = EndToEndTable<KeyRotationRow>;
INSTANTIATE_TEST_SUITE_P(, KeyRotation, testing::ValuesIn(kKeyRotations), RowName());

TEST_P(KeyRotation, TakesEachSamplesVectorSizeFromItsGroup)
{
    const KeyRotationRow& row = GetParam();
    const Track video = KeyRotatingVideo(row);
    ASSERT_EQ(Open(OnePeriod({{video, "", kDescriptors}}), "|DRM_TYPE=DRM_TYPE_WIDEVINE"), DASH_OK);
    if (row.groupVectorSize != 16) {
        EXPECT_EQ(host.PullToEnd(), DASH_ERROR_TRANSPORT);
        EXPECT_THAT(FindBoxes(host.Bytes(kVideo), "moof"), testing::IsEmpty());
        return;
    }
    ASSERT_TRUE(Delivers(host, {video}));

    // The decryptor reads these as they came.
    const std::string source = video.media.Whole();
    for (const char* path : {"moov/trak/mdia/minf/stbl/sgpd", "moof/traf/sbgp", "moof/traf/sgpd", "moof/traf/senc"})
        EXPECT_EQ(Concatenated(FindBoxes(host.Bytes(kVideo), path)), Concatenated(FindBoxes(source, path))) << path;
    std::vector<std::string> data;
    for (const HostEvent& event : host.Events(DASH_EVENT_INIT_DATA)) data.push_back(event.bytes);
    EXPECT_THAT(data, ElementsAreArray({Licence(1), Licence(2), Licence(3)}));
}

}  // namespace
}  // namespace e2e
