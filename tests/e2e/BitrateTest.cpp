// Which Representation plays, and that a change between them loses and repeats nothing.
#include <algorithm>

#include "e2e/harness/EndToEnd.h"

namespace e2e {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Pair;

// Gives pairs of old and new bandwidth, in the order in which the host heard of them.
std::vector<std::pair<int, long long>> BitrateChanges(const Host& host)
{
    std::vector<std::pair<int, long long>> changes;
    for (const HostEvent& event : host.Events(DASH_EVENT_NEW_BITRATE)) changes.emplace_back(event.param, event.value);
    return changes;
}

// For each segment, the samples of the one Representation from which it was requested.
Samples AsRequested(const Origin& origin, const std::vector<Track>& ladder)
{
    Samples samples;
    // Counts by the first track, so all tracks passed in must be cut into the same segments. A
    // segment requested from two tracks enters twice, which makes the comparison with the
    // delivered samples fail.
    for (size_t i = 0; i < ladder[0].media.segments.size(); ++i)
        for (const Track& track : ladder)
            if (!origin.Requests(track.SegmentPath(i)).empty())
                samples = std::move(samples) + track.SamplesOf(i, i + 1);
    return samples;
}

std::vector<unsigned long> AvailableBitrates(const Host& host, uint32_t max = 8)
{
    // The buffer has exactly max entries, and the engine's count then trims it, so a small max
    // also tests a host with too little room.
    std::vector<unsigned long> bitrates(max);
    uint32_t count = 0;
    EXPECT_EQ(DashGetAvailableBitrates(host.Id(), bitrates.data(), max, &count), DASH_OK);
    bitrates.resize(count);
    return bitrates;
}

unsigned long CurrentBitrate(const Host& host)
{
    unsigned long bitrate = 0;
    EXPECT_EQ(DashGetCurrentBitrate(host.Id(), &bitrate), DASH_OK);
    return bitrate;
}

TEST_F(EndToEnd, TheBitrateFollowsTheOriginsRateDownAndUp)
{
    constexpr int kSegments = 80;
    const Track low = Video("low", 24'000, kSegments), high = Video("high", 48'000, kSegments);
    // 4000 bytes per second carry the 24'000 bit/s track but not the 48'000 one at which playback
    // starts.
    origin.Throttle(32'000 / 8);
    ASSERT_EQ(Open(OnePeriod({std::vector{low, high}}), "|STARTBITRATE=HIGHEST"), DASH_OK);
    ASSERT_TRUE(WaitUntil([&] { return CurrentBitrate(host) == low.bandwidth; }));
    uint32_t estimate = 0;
    EXPECT_EQ(DashGetCurrentBandwidth(host.Id(), &estimate), DASH_OK);
    // An estimate below 96'000 shows that the throttled rate was measured.
    EXPECT_THAT(estimate, testing::AllOf(testing::Gt(0u), testing::Lt(2 * high.bandwidth)));

    // Nothing is pulled yet, because a climb needs a filled buffer.
    origin.Throttle(0);
    ASSERT_TRUE(WaitUntil([&] { return CurrentBitrate(host) == high.bandwidth; }));
    ASSERT_EQ(host.PullToEnd(), DASH_END_OF_STREAM);
    const Samples expected = AsRequested(origin, {low, high});
    // Equal sizes mean that each segment was requested from exactly one of the two tracks.
    EXPECT_EQ(expected.size(), low.SamplesOf().size());
    EXPECT_TRUE(Delivers(host, kVideo, expected));

    auto changes = BitrateChanges(host);
    // Further changes may follow and do not matter. If there were fewer than two, resize adds zero
    // pairs and the matcher fails.
    changes.resize(2);
    EXPECT_THAT(changes, ElementsAre(Pair(high.bandwidth, low.bandwidth), Pair(low.bandwidth, high.bandwidth)));
}

struct SwitchRow {
    const char* name;
    Addressing addressing;
    int startNumber;
    int segmentMs = 1000;
};

const SwitchRow kSwitches[] = {
    {"NumberedAlike", Addressing::Number, 1},
    {"NumberedFromElsewhere", Addressing::Number, 100},
    {"ShorterSegments", Addressing::Number, 1, 500},
    {"Timeline", Addressing::Timeline, 7},
    {"Indexed", Addressing::Indexed, 1},
    {"IndexedWithoutInitRange", Addressing::IndexedWithoutInitRange, 1},
};

using Switch = EndToEndTable<SwitchRow>;
INSTANTIATE_TEST_SUITE_P(, Switch, testing::ValuesIn(kSwitches), RowName());

TEST_P(Switch, ToAPinnedBitrateContinuesAtTheSameTime)
{
    const SwitchRow& row = GetParam();
    const Track low = Video("low"), audio = Audio("a");
    // The segment count follows from the length, so both tracks cover the same clip even with
    // segments of 500 ms.
    Track high = Synthetic{kVideo, "high", 160'000, kClipMs / row.segmentMs, row.segmentMs}.Make();
    high.addressing = row.addressing;
    high.startNumber = row.startNumber;
    // Holds the second segment back, so that the pin arrives while it is under way.
    Stall(low.SegmentPath(1), 3000);
    ASSERT_EQ(Open(OnePeriod({std::vector{low, high}, audio})), DASH_OK);
    ASSERT_TRUE(AwaitRequest(low.SegmentPath(1)));

    EXPECT_EQ(DashSetBitrates(host.Id(), high.bandwidth), DASH_OK);
    origin.ReleaseStalls();
    // The segment under way still counts, so the change falls at 2000 ms. That is index 2 for
    // segments of 1000 ms and index 4 for 500 ms, whatever number or address the new track uses.
    EXPECT_TRUE(Delivers(host, kVideo, low.SamplesOf(0, 2) + high.SamplesOf(2000 / row.segmentMs)));
    EXPECT_TRUE(Delivers(host, kAudio, audio.SamplesOf()));
    EXPECT_THAT(BitrateChanges(host), ElementsAre(Pair(low.bandwidth, high.bandwidth)));
}

struct MomentRow {
    const char* name;
    Addressing addressing;
    int width;
    const char* path;  // of the request that is under way
    size_t lowSegments;
};

// lowSegments says how much of the old track is still delivered. A pin during its initialisation
// or index leaves nothing of it, while one during a segment lets that segment finish.
const MomentRow kAwkwardMoments[] = {
    {"Initialisation", Addressing::Number, 160, "/low/init.mp4", 0},
    {"Index", Addressing::Indexed, 160, "/low/all.mp4", 0},
    {"SampleGroup", Addressing::Number, 3840, "/low/2.m4s", 2},
};

using PinDuringDownloadOf = EndToEndTable<MomentRow>;
INSTANTIATE_TEST_SUITE_P(, PinDuringDownloadOf, testing::ValuesIn(kAwkwardMoments), RowName());

TEST_P(PinDuringDownloadOf, MixesUpNoRepresentations)
{
    const MomentRow& row = GetParam();
    Track low = Video("low"), high = Video("high", 160'000);
    low.addressing = high.addressing = row.addressing;
    high.width = row.width;
    Stall(row.path);
    ASSERT_EQ(Open(OnePeriod({std::vector{low, high}})), DASH_OK);
    ASSERT_TRUE(AwaitRequest(row.path));

    DashSetBitrates(host.Id(), high.bandwidth);
    origin.ReleaseStalls();
    // Samples of both tracks in one segment, or a segment missing at the change, would break this
    // sum.
    EXPECT_TRUE(Delivers(host, kVideo, low.SamplesOf(0, row.lowSegments) + high.SamplesOf(row.lowSegments)));
    EXPECT_TRUE(WasRequested(high.InitPath()));
}

// The rungs are published out of order, so a test can tell sorting by bitrate from the order in
// the manifest. The references and the URL are built from rungs and must therefore stay below it.
class Ladder : public EndToEnd {
protected:
    static constexpr int kSegments = 8;
    const std::vector<Track> rungs = {Video("30", 30'000, kSegments), Video("10", 10'000, kSegments),
                                      Video("20", 20'000, kSegments)};
    const Track &high = rungs[0], &low = rungs[1], &middle = rungs[2];
    const std::string url = Publish(origin, OnePeriod({rungs}));
};

struct OptionRow {
    const char* name;
    const char* suffix;
    const char* firstTrack;
    std::vector<unsigned long> available = {10'000, 20'000, 30'000};
};

// A start bitrate picks the highest rung not above it, so 29999 gives 20'000, and FASTSTART does
// not override it. The last range holds no rung: 20'000 and 30'000 are both 1000 away, and the
// lower one is taken.
const OptionRow kOptions[] = {
    {"None", "", "10"},
    {"Average", "|STARTBITRATE=AVERAGE", "20"},
    {"Highest", "|STARTBITRATE=HIGHEST", "30"},
    {"AtMostANumber", "|STARTBITRATE=29999|FASTSTART", "20"},
    {"Range", "|BITRATES=15000~30000", "20", {20'000, 30'000}},
    {"List", "|BITRATES=10000:20000|STARTBITRATE=HIGHEST", "20", {10'000, 20'000}},
    {"RangeThatHoldsNone", "|BITRATES=21000~29000", "20", {20'000}},
};

class BitrateOption : public Ladder, public testing::WithParamInterface<OptionRow> {};
INSTANTIATE_TEST_SUITE_P(, BitrateOption, testing::ValuesIn(kOptions), RowName());

TEST_P(BitrateOption, SetsTheStartAndTheLimits)
{
    ASSERT_EQ(host.Open(url + GetParam().suffix), DASH_OK);
    EXPECT_THAT(AvailableBitrates(host), ElementsAreArray(GetParam().available));
    ASSERT_EQ(host.PullToEnd(), DASH_END_OF_STREAM);
    EXPECT_TRUE(Delivers(host, kVideo, AsRequested(origin, rungs)));
    // The sample bytes begin with the id of their track, which tells where playback started.
    EXPECT_THAT(host.SamplesOf(kVideo).at(0).bytes, testing::StartsWith(GetParam().firstTrack));
}

TEST_F(Ladder, TheHostHearsOfEveryRepresentationInsideItsOpen)
{
    ASSERT_EQ(host.Open(url + "|BITRATES=10000"), DASH_OK);
    std::vector<uint32_t> bandwidths;
    for (const HostEvent& event : host.Events(DASH_EVENT_VARIANT_INFO)) {
        // The param is 3 although the option allows a single bitrate. The thread shows that the
        // events arrive within the host's own call to Open.
        EXPECT_EQ(std::tuple(event.param, event.variant.width, event.variant.height, event.thread),
                  std::tuple(3, 160u, 96u, std::this_thread::get_id()));
        bandwidths.push_back(event.variant.bandwidth);
    }
    EXPECT_THAT(bandwidths, ElementsAre(30'000, 10'000, 20'000));
}

TEST_F(Ladder, TrickPlayKeepsToTheLowestBitrate)
{
    // At twice the speed, the lowest rung has to win over the start bitrate in the text.
    ASSERT_EQ(host.Open(url + "|STARTBITRATE=HIGHEST", 0, {}, 2.0f), DASH_OK);
    ASSERT_TRUE(AwaitRequest(low.SegmentPath(kSegments - 1)));
    EXPECT_TRUE(Delivers(host, {low}));
}

TEST_F(Ladder, APinnedBitrateOutlastsASeekUntilAdaptationIsAllowedAgain)
{
    Stall(low.SegmentPath(0));
    ASSERT_EQ(host.Open(url), DASH_OK);
    // With room for two, the host gets the lowest two of the three.
    EXPECT_THAT(AvailableBitrates(host, 2), ElementsAre(10'000, 20'000));
    ASSERT_TRUE(AwaitRequest(low.SegmentPath(0)));
    DashSetBitrates(host.Id(), middle.bandwidth);
    origin.ReleaseStalls();
    ASSERT_EQ(host.PullToEnd(), DASH_END_OF_STREAM);
    // From here on everything must come from the middle rung, the start of the clip included,
    // which was first loaded from the low one.
    ASSERT_EQ(host.Seek(0), DASH_OK);
    EXPECT_TRUE(Delivers(host, {middle}));

    EXPECT_EQ(DashSetAdaptiveBitrates(host.Id()), DASH_OK);
    ASSERT_EQ(host.Seek(0), DASH_OK);
    // Unpinned, the engine is free to leave the middle rung, and either direction counts.
    EXPECT_TRUE(WaitUntil([&] { return CurrentBitrate(host) != middle.bandwidth; }));
}

// A trick speed plays the lowest bitrate; back at speed 1 the host's pin holds again from the next segment.
struct TrickRow {
    const char* name;
    const char* suffix;  // of the open text
    // When false, the option text alone has to do the pinning.
    bool pinnedByCall;
    float speed;
    bool bySetSpeed;
    const char* trickRung;
};

const TrickRow kTricks[] = {
    {"SeekAtTwice", "", true, 2.0f, false, "10"},
    {"SetSpeedTo16", "", true, 16.0f, true, "10"},
    {"SeekBackwards", "", true, -4.0f, false, "10"},
    // The limits leave one Representation, which is then the lowest as well.
    {"OpenText", "|STARTBITRATE=20000|BITRATES=20000", false, 2.0f, false, "20"},
};

class PinAfterTrickPlay : public Ladder, public testing::WithParamInterface<TrickRow> {
protected:
    int Play(int64_t positionMs, float speed)
    {
        // SetSpeed takes seconds and Seek milliseconds.
        return GetParam().bySetSpeed ? host.SetSpeed(positionMs / 1000, speed) : host.Seek(positionMs, {}, speed);
    }
    const Track& Rung(const std::string& id) const
    {
        // The id must be that of a rung, since the result of the search is dereferenced without a
        // check.
        return *std::find_if(rungs.begin(), rungs.end(), [&](const Track& rung) { return rung.id == id; });
    }
};
INSTANTIATE_TEST_SUITE_P(, PinAfterTrickPlay, testing::ValuesIn(kTricks), RowName());

TEST_P(PinAfterTrickPlay, HoldsAgainAtNormalSpeed)
{
    const TrickRow& row = GetParam();
    ASSERT_EQ(host.Open(url + row.suffix), DASH_OK);
    if (row.pinnedByCall) DashSetBitrates(host.Id(), middle.bandwidth);
    ASSERT_EQ(Play(0, row.speed), DASH_OK);
    // Waits until the trick rung is loaded to its end, so that the return to speed 1 meets a
    // buffer full of the wrong rung.
    ASSERT_TRUE(AwaitRequest(Rung(row.trickRung).SegmentPath(kSegments - 1)));

    ASSERT_EQ(Play(3000, 1.0f), DASH_OK);
    // 3000 ms is the start of segment 3, and from there on no sample of the trick rung may remain.
    EXPECT_TRUE(Delivers(host, kVideo, middle.SamplesOf(3)));
    EXPECT_EQ(CurrentBitrate(host), middle.bandwidth);
}

TEST_F(Ladder, TheInitialBitrateIsSetOnlyWhileNothingPlays)
{
    // The speed is checked after the manifest is loaded, which leaves the engine open and stopped.
    ASSERT_EQ(host.Open(url, 0, {}, 0.0f), DASH_ERROR_INVALID_SPEED);
    // No rung has this bitrate, so the call fails for its value, while the call below names a real
    // one and fails because playback is under way.
    EXPECT_EQ(DashSetInitialBitrates(host.Id(), 12'345), DASH_ERROR_NO_SUCH_BITRATE);

    Stall(low.SegmentPath(0));
    ASSERT_EQ(host.Seek(0), DASH_OK);
    EXPECT_EQ(DashSetInitialBitrates(host.Id(), high.bandwidth), DASH_ERROR);
    // The refused call must leave the current bitrate as it was.
    EXPECT_EQ(CurrentBitrate(host), low.bandwidth);
}

TEST_F(Ladder, AVariantLimitCapsTheClimb)
{
    Stall(low.SegmentPath(0));
    ASSERT_EQ(host.Open(url), DASH_OK);
    ASSERT_TRUE(AwaitRequest(low.SegmentPath(0)));
    // One below the top rung's bandwidth, with a size far above the tracks' own, so bandwidth
    // alone decides.
    _VariantData limit{high.bandwidth - 1, 1920, 1080};
    EXPECT_EQ(DashSetVariantInfo(host.Id(), &limit), DASH_OK);
    origin.ReleaseStalls();
    // Either rung may supply the last segment, depending on when the climb happens.
    ASSERT_TRUE(WaitUntil([&] {
        return WasRequested(low.SegmentPath(kSegments - 1)) || WasRequested(middle.SegmentPath(kSegments - 1));
    }));
    EXPECT_TRUE(Delivers(host, kVideo, AsRequested(origin, {low, middle})));
    // Not even the initialisation of the top rung may be fetched.
    EXPECT_FALSE(WasRequested(high.InitPath()));
}

}  // namespace
}  // namespace e2e
