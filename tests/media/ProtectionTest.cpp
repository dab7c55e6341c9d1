// Which 'pssh' boxes go into a fragment, what the DRM client is told, and that the offsets follow.
#include <gmock/gmock.h>

#include "MediaRig.h"

namespace mediatest {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const std::string kPlayReady = Pssh(kPlayReadySystemId, "playready");
const std::string kWidevine = Pssh(kWidevineSystemId, "widevine");
// In CENC mode this box stands in the fragment in place of the gathered ones, which go to the DRM
// client as events.
const std::string kCencBox = Pssh(FromHex("1077efec-c0b2-4d02-ace3-3c1e52e2fb4b"), FromHex("FF"));

RaisedEvent DrmType(int kind)
{
    // The kinds the tests expect are 1 for PlayReady, 2 for Marlin and 8 for Widevine.
    return {EVENT_DRM_TYPE, kind};
}

RaisedEvent WithData(EventType code, const std::string& data)
{
    return {code, static_cast<int>(data.size()), 0, data};
}

ContentProtection_t Protection(DrmPriority priority, const std::string& pssh = {})
{
    ContentProtection_t protection;
    protection.m_drmPriority = priority;
    protection.m_pssh = Base64(pssh);
    return protection;
}

ContentProtection_t WithPro(ContentProtection_t protection, const std::string& pro, const std::string& prheader = {})
{
    // The URI mixes upper and lower case, so a match on exact lower-case text would miss it.
    protection.m_schemeIdUri = "URN:UUID:9a04F079-9840-4286-ab92-E65BE0885f95";
    protection.m_pro = Base64(pro);
    protection.m_prheader = Base64(prheader);
    return protection;
}

std::string FragmentWith(const std::string& moofExtra)
{
    return Fragment({{"first", "second"}, 0, 1, 1, moofExtra});
}

std::string PsshBoxesOf(const std::string& stream)
{
    std::string boxes;
    for (const Mp4Box& box : FindBoxes(stream, "moof/pssh")) boxes += box.bytes;
    return boxes;
}

TEST(Protection, TheChosenSystemsBoxesGoIntoTheFragment)
{
    struct Case {
        const char* name;
        std::string appDrmType;
        std::vector<ContentProtection_t> manifest;
        std::string inMoov;
        // Boxes as they stand in the incoming 'moof'. Where the box claims 10 bytes of data but
        // holds 9, nothing is inserted or told.
        std::string inMoof;
        std::string inserted;
        std::vector<RaisedEvent> events;
    };
    const auto common = Protection(DrmPriority::CommonEncryption);
    const auto playReady = Protection(DrmPriority::PlayReady, kPlayReady);
    const auto widevine = Protection(DrmPriority::Widevine, kWidevine);
    const auto unknown = Protection(DrmPriority::Unknown, Pssh(Zeros(16), "other"));
    // A box that lists key ids comes out as the plain box with the same data, so its cases expect
    // kPlayReady.
    const std::string withKeyIds = Pssh(kPlayReadySystemId, "playready", {Zeros(16), Zeros(16)});
    // For PlayReady the client gets just the data of the box; for Widevine the cases expect the
    // whole box.
    const std::vector playReadyEvents = {DrmType(1), WithData(EVENT_PSSH, "playready")};
    // The manifest gives a damaged box next to a sound `pro`, from which the expected box must
    // then be built. In the case with too many key ids the count at byte 28 (after 8 bytes of
    // header, 4 of version and flags and 16 of system id) becomes 0x10000002. Times 16 that is
    // 0x100000020, which in 32 bits would wrap to 32, just the size of the two ids that are there.
    const auto broken = [&](const std::string& box) {
        return WithPro(Protection(DrmPriority::PlayReady, box), "playready");
    };

    // clang-format off
    const Case cases[] = {
        {"highest priority", "", {widevine, playReady, unknown}, "", kWidevine, kPlayReady, playReadyEvents},
        {"equals, manifest first", "", {playReady}, Pssh(kPlayReadySystemId, "moov"), "",
         kPlayReady + Pssh(kPlayReadySystemId, "moov"),
         {DrmType(1), WithData(EVENT_PSSH, "playready"), DrmType(1), WithData(EVENT_INIT_DATA, "moov")}},
        {"the application's", "DRM_TYPE_WIDEVINE", {playReady, widevine}, kPlayReady, "", kWidevine,
         {DrmType(8), WithData(EVENT_PSSH, kWidevine)}},
        {"the application's is missing", "DRM_TYPE_WIDEVINE", {playReady}, kPlayReady, "", "", {}},
        {"found in the media", "DRM_TYPE_PLAYREADY", {common}, kPlayReady + kWidevine, "", kPlayReady, playReadyEvents},
        {"Widevine unasked", "", {widevine}, "", "", kWidevine, {DrmType(8), WithData(EVENT_INIT_DATA, kWidevine)}},
        {"Marlin", "", {Protection(DrmPriority::Marlin)}, "", "", Pssh(kMarlinSystemId, ""), {DrmType(2)}},
        {"key ids in the manifest", "", {Protection(DrmPriority::PlayReady, withKeyIds)}, "", "", kPlayReady, playReadyEvents},
        {"key ids in the moof", "", {}, "", withKeyIds, kPlayReady, playReadyEvents},
        {"prheader before pro", "", {WithPro(Protection(DrmPriority::PlayReady), "pro", "playready")}, "", "", kPlayReady,
         playReadyEvents},
        {"manifest box cut short", "", {broken(kPlayReady.substr(0, 20))}, "", "", kPlayReady, playReadyEvents},
        {"too many key ids", "", {broken(std::string(withKeyIds).replace(28, 4, U32(0x10000002)))}, "", "", kPlayReady,
         playReadyEvents},
        {"too much data", "", {}, "", std::string(kPlayReady).replace(28, 4, U32(10)), "", {}},
        {"CENC", "DRM_TYPE_CENC", {common, playReady}, kPlayReady, kWidevine, kCencBox,
         {WithData(EVENT_INIT_DATA, kPlayReady), WithData(EVENT_INIT_DATA, kWidevine)}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaRig rig;
        rig.processor.SetDRMInfo(c.appDrmType);
        rig.segment.contentProtections = c.manifest;
        rig.Init(InitSegment({}, c.inMoov));
        const std::string out = rig.Media(FragmentWith(c.inMoof));

        EXPECT_EQ(PsshBoxesOf(out), c.inserted);
        EXPECT_EQ(rig.events, c.events);
        EXPECT_THAT(FindBoxes(out, "moov/pssh"), IsEmpty());
        // Each 'pssh' that came in the 'moof' leaves a 'free' box behind, whether or not its
        // system was chosen.
        EXPECT_EQ(FindBoxes(out, "moof/free").size(), SplitBoxes(c.inMoof).size());
        // The inserted box moves the 'mdat', so the samples are found again only if the data
        // offsets have grown with it.
        EXPECT_EQ(ExtractSamples(out), ExtractSamples(InitSegment() + FragmentWith("")));
    }
}

TEST(Protection, AClearPeriodBorrowsAndAudioDoesNotAnnounceTheSystem)
{
    MediaRig rig(StreamType::Audio);
    // The segment itself carries no protection; the rig offers this one through
    // getContentProtections, as if from another Period.
    rig.otherProtections = {Protection(DrmPriority::PlayReady, kPlayReady)};
    rig.Init(InitSegment({"soun", {AudioSampleEntry()}}));
    EXPECT_EQ(PsshBoxesOf(rig.Media(Fragment())), kPlayReady);
    EXPECT_THAT(rig.events, ElementsAre(WithData(EVENT_PSSH, "playready")));
}

TEST(Protection, TheDrmClientHearsOfAChangeOnce)
{
    MediaRig rig;
    rig.processor.SetDRMInfo("DRM_TYPE_WIDEVINE");
    rig.segment.contentProtections = {Protection(DrmPriority::Widevine)};
    rig.Init(InitSegment());
    const std::string rotated = Pssh(kWidevineSystemId, "rotated!");
    // With the one below, five 'moof's follow. Each repeats the system's kind, but the data is
    // sent just when it differs from the last: once for kWidevine, once for the rotated box.
    for (const std::string& box : {kWidevine, kWidevine, rotated, rotated}) rig.Media(FragmentWith(box));
    EXPECT_EQ(PsshBoxesOf(rig.Media(Fragment())), rotated) << "the last box carries over";
    EXPECT_THAT(rig.events, ElementsAre(DrmType(8), WithData(EVENT_PSSH, kWidevine), DrmType(8), DrmType(8),
                                        WithData(EVENT_INIT_DATA, rotated), DrmType(8), DrmType(8)));
}

TEST(Protection, TwoSourcesThatDisagreeAreNoChangeAtEveryMoof)
{
    MediaRig rig;
    // Manifest and moov hold different data for one system. Compared just with the box last sent,
    // the two would replace each other at each 'moof' and be told again and again; each is told
    // once.
    rig.segment.contentProtections = {Protection(DrmPriority::PlayReady, kPlayReady)};
    rig.Init(InitSegment({}, Pssh(kPlayReadySystemId, "moov")));
    for (int moofs = 0; moofs < 4; ++moofs) rig.Media(Fragment());
    std::vector<RaisedEvent> data;
    for (const RaisedEvent& event : rig.events)
        if (event.code != EVENT_DRM_TYPE) data.push_back(event);
    EXPECT_THAT(data, ElementsAre(WithData(EVENT_PSSH, "playready"), WithData(EVENT_INIT_DATA, "moov")));
}

TEST(Protection, SourcesThatAgreeBringNothingNew)
{
    // The manifest's box again in the moov, or the moov's again in every moof: the client has that data already.
    const std::pair<std::string, std::string> cases[] = {{kPlayReady, ""}, {kPlayReady, kPlayReady}};
    for (const auto& [inMoov, inMoof] : cases) {
        MediaRig rig;
        rig.segment.contentProtections = {Protection(DrmPriority::PlayReady, kPlayReady)};
        rig.Init(InitSegment({}, inMoov));
        for (int moofs = 0; moofs < 3; ++moofs) rig.Media(FragmentWith(inMoof));
        std::vector<RaisedEvent> data;
        for (const RaisedEvent& event : rig.events)
            if (event.code != EVENT_DRM_TYPE) data.push_back(event);
        EXPECT_THAT(data, ElementsAre(WithData(EVENT_PSSH, "playready"))) << "in the moof: " << inMoof.size();
    }
}

TEST(Protection, CencReportsNewSystemsAndWhatDiffersFromTheFirstBox)
{
    MediaRig rig;
    rig.processor.SetDRMInfo("DRM_TYPE_CENC");
    rig.segment.contentProtections = {Protection(DrmPriority::PlayReady, kPlayReady)};
    const std::string changed = Pssh(kPlayReadySystemId, "changed");
    const std::string marlin = Pssh(kMarlinSystemId, "marlin");
    rig.Init(InitSegment({}, changed));
    // In CENC mode the client is told at the initialisation, before a 'moof' has come.
    EXPECT_THAT(rig.TakeEvents(), ElementsAre(WithData(EVENT_INIT_DATA, kPlayReady))) << "a moov replaces nothing";

    // The first 'moof' brings two new systems, told together in one event without the known
    // kPlayReady. The second brings nothing new. The changed box is told both times, as the
    // comparison is with the first box of its system and not with the last.
    for (const std::string& boxes : {kWidevine + kPlayReady + marlin, marlin, changed, changed})
        rig.Media(FragmentWith(boxes));
    EXPECT_THAT(rig.TakeEvents(), ElementsAre(WithData(EVENT_INIT_DATA, kWidevine + marlin),
                                              WithData(EVENT_INIT_DATA, changed), WithData(EVENT_INIT_DATA, changed)));
}

TEST(Protection, AnUnreadableBoxInAMoofLeavesNoOffsetBehind)
{
    // The walk steps over a box that is too short for its fields.
    const std::pair<std::string, std::string> cases[] = {{Box("mfhd"), kPlayReady}};
    for (const auto& [unreadable, inserted] : cases) {
        // The sound twin has a 'free' box of the same size at the end of its 'moof'. Putting the
        // unreadable box in front and cutting those bytes off keeps the size, so the 'trun'
        // offsets stay right for both.
        const std::string sound = FragmentWith(Box("free", Zeros(unreadable.size() - 8)));
        const std::string moof = SplitBoxes(sound).front().Payload();
        const std::string source =
            Box("moof", unreadable + moof.substr(0, moof.size() - unreadable.size())) + SplitBoxes(sound).back().bytes;
        MediaRig rig;
        rig.segment.contentProtections = {Protection(DrmPriority::PlayReady, kPlayReady)};
        rig.Init(InitSegment());
        EXPECT_EQ(PsshBoxesOf(rig.Media(source)), inserted);
        EXPECT_EQ(ExtractSamples(rig.pulled), ExtractSamples(InitSegment() + sound));
    }
}

TEST(Protection, EveryOffsetStillPointsAtItsBytes)
{
    // Three 'traf' boxes: the last counts from where the second's samples end, and so moves without any help.
    const std::string data = "aaaabbbbccccddddIVIV";
    // `moofSize` goes into the offsets but does not change the length of the box, so a first call
    // with 0 measures the size and a second writes the real offsets.
    const auto fragment = [&](auto makeBox, size_t moofSize) {
        // Counts from the first byte of the 'moof', over it and the 8 bytes of the 'mdat' header:
        // with a 'moof' of 300 bytes the first sample is at 308.
        const auto at = [&](size_t offset) { return static_cast<uint32_t>(moofSize + 8 + offset); };
        const auto trun = [](uint32_t offset) { return FullBox("trun", 0, 0x201, U32(1) + U32(offset) + U32(4)); };
        const auto traf = [](uint32_t flags, const std::string& children) {
            return Box("traf", FullBox("tfhd", 0, flags, U32(1)) + FullBox("tfdt", 0, 0, U32(0)) + children);
        };
        // The runs of the first two 'traf's cover "aaaa", "bbbb" and "cccc", and their 'saio'
        // boxes point at the two vectors behind the samples, at 16 and 18.
        return makeBox("moof",
                       traf(0, trun(at(0)) + trun(at(4)) + FullBox("saio", 0, 0, U32(2) + U32(100) + U32(at(16)))) +
                           traf(0x20000, trun(at(8)) + FullBox("saio", 1, 1, "cenc" + U32(0) + U32(1) + U64(at(18)))) +
                           traf(0, trun(0)));
    };
    for (auto makeBox : {&Box, &LargeBox}) {
        const std::string source = fragment(makeBox, fragment(makeBox, 0).size()) + Box("mdat", data);
        MediaRig rig;
        rig.segment.contentProtections = {Protection(DrmPriority::PlayReady, kPlayReady)};
        rig.Init(InitSegment());
        rig.Media(source);
        // The checks below read the second copy, so nothing may add up from the first.
        const std::string out = rig.Media(source);

        EXPECT_EQ(PsshBoxesOf(out), kPlayReady);
        EXPECT_EQ(ExtractSamples(rig.pulled), ExtractSamples(InitSegment() + source + source));
        const std::vector<Mp4Box> saios = FindBoxes(out, "moof/traf/saio");
        // This offset points into the 'moof' itself and must not move with the 'mdat'.
        EXPECT_EQ(ReadField(saios.at(0).bytes, 16, 4), 100u) << "inside the moof";
        EXPECT_EQ(ReadField(saios.at(0).bytes, 20, 4), out.size() - 4);
        // Version 1 with flag 1 has 8 bytes of type and parameter before the count and 64-bit
        // offsets, so the first is at byte 24.
        EXPECT_EQ(ReadField(saios.at(1).bytes, 24, 8), out.size() - 2);
    }
}

}  // namespace
}  // namespace mediatest
