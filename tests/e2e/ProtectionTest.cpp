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

}  // namespace
}  // namespace e2e
