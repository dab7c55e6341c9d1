// The table of what a stream does where the manifest offers it no next segment, row by row as docs/architecture.md
// gives it.
#include <gmock/gmock.h>

#include <functional>

#include "presentation/StreamEdge.h"

namespace dashengine {
namespace {

// One row of the table. The lambda sets the facts that matter to the row and leaves the others as
// EdgeFacts defaults them, so changing a default can change what a row tests.
struct EdgeRow {
    const char* name;
    std::function<void(EdgeFacts&)> facts;
    EdgeStep step;
};

void Live(EdgeFacts& facts)
{
    facts.dynamic = true;
    facts.liveTimeline = true;
}

// A live timeline whose Period is over, in a manifest that names no end.
void LiveOver(EdgeFacts& facts)
{
    Live(facts);
    facts.periodOver = true;
}

// Rows that set several facts at once pin down which of them wins, and neighbouring rows often
// differ in one fact that turns the answer. The name becomes part of the test's name, so it must
// be unique and hold only letters, digits and underscores.
const EdgeRow kRows[] = {
    {"PastTheEnd",
     [](EdgeFacts& f) {
         LiveOver(f);
         // Being past the end outranks a Period that follows: the answer is End, though
         // Following::Period is set as well.
         f.namesEnd = f.pastEnd = true;
         f.following = Following::Period;
     },
     EdgeStep::End},
    {"PastTheEndOwingWhatASeekPromised", [](EdgeFacts& f) { f.namesEnd = f.pastEnd = f.owesPlacedMedia = true; },
     EdgeStep::Fail},
    {"PastTheEndSubtitlesOweNothing",
     [](EdgeFacts& f) { f.namesEnd = f.pastEnd = f.owesPlacedMedia = f.subtitles = true; }, EdgeStep::End},
    {"LeftTheWindow",
     [](EdgeFacts& f) {
         Live(f);
         // Silence alone would fail a growing timeline that names no end, so this row shows that
         // leaving the window is answered first.
         f.leftWindow = f.silent = true;
     },
     EdgeStep::LeftWindow},
    {"ReachLostWhereAnEndIsNamed",
     [](EdgeFacts& f) {
         Live(f);
         // A named end does not soften lost reach, whereas it turns silence from Fail into End
         // further down.
         f.namesEnd = f.lostReach = true;
     },
     EdgeStep::Fail},
    {"ReachLostWhereNoEndIsNamed",
     [](EdgeFacts& f) {
         Live(f);
         f.lostReach = true;
     },
     EdgeStep::Fail},
    {"Growing", [](EdgeFacts& f) { Live(f); }, EdgeStep::AwaitRefresh},
    {"GrowingButSilentWhereNoEndIsNamed",
     [](EdgeFacts& f) {
         Live(f);
         f.silent = true;
     },
     EdgeStep::Fail},
    {"GrowingButSilentWhereAnEndIsNamed",
     [](EdgeFacts& f) {
         Live(f);
         f.silent = f.namesEnd = true;
     },
     EdgeStep::End},
    {"EnteredInPlayAndOfferedNothing",
     [](EdgeFacts& f) {
         LiveOver(f);
         // Nothing is silent or lost here. The media still owed for this Period is what makes the
         // answer Fail although another Period follows, and the next row shows that subtitles are
         // let off.
         f.owesPeriodMedia = true;
         f.following = Following::Period;
     },
     EdgeStep::Fail},
    {"SubtitlesEnteredInPlayOweNothing",
     [](EdgeFacts& f) {
         LiveOver(f);
         f.owesPeriodMedia = f.subtitles = true;
         f.following = Following::Period;
     },
     EdgeStep::NextPeriod},
    // A seek's media may lie in the next Period.
    {"SeekedAndOwingMovesOn",
     [](EdgeFacts& f) {
         LiveOver(f);
         f.owesPlacedMedia = true;
         f.following = Following::Period;
     },
     EdgeStep::NextPeriod},
    {"NumbersEnteredInPlayMoveOn",
     [](EdgeFacts& f) {
         LiveOver(f);
         // Undoes half of what LiveOver set. The other facts are those of
         // EnteredInPlayAndOfferedNothing, so the missing live timeline alone turns Fail into
         // NextPeriod.
         f.liveTimeline = false;
         f.owesPeriodMedia = true;
         f.following = Following::Period;
     },
     EdgeStep::NextPeriod},
    {"NextPeriod",
     [](EdgeFacts& f) {
         f.periodOver = f.namesEnd = f.finalManifest = true;
         f.following = Following::Period;
     },
     EdgeStep::NextPeriod},
    {"RemotePeriodAwaited",
     [](EdgeFacts& f) {
         LiveOver(f);
         f.following = Following::AwaitedLink;
         // Silent with no named end, which fails the last Period of a live timeline, but an
         // awaited link keeps the stream waiting.
         f.silent = true;
     },
     EdgeStep::AwaitRemotePeriod},
    {"StaticLastPeriod", [](EdgeFacts& f) { f.periodOver = f.namesEnd = f.finalManifest = true; }, EdgeStep::End},
    {"StaticLastPeriodOwingWhatASeekPromised",
     [](EdgeFacts& f) { f.periodOver = f.namesEnd = f.finalManifest = f.owesPlacedMedia = true; }, EdgeStep::Fail},
    {"FinalLiveManifest",
     [](EdgeFacts& f) {
         LiveOver(f);
         // Without these two facts the same Period awaits a refresh, as the next row has it.
         f.namesEnd = f.finalManifest = true;
     },
     EdgeStep::End},
    {"LiveLastPeriodAwaitsAPeriodAfterIt", [](EdgeFacts& f) { LiveOver(f); }, EdgeStep::AwaitRefresh},
    {"LiveLastPeriodSilentInsideTheDuration",
     [](EdgeFacts& f) {
         LiveOver(f);
         f.namesEnd = f.silent = true;
     },
     EdgeStep::End},
    {"LiveLastPeriodSilentWhereNoEndIsNamed",
     [](EdgeFacts& f) {
         LiveOver(f);
         f.silent = true;
     },
     EdgeStep::Fail},
};

class StreamEdge : public testing::TestWithParam<EdgeRow> {};

TEST_P(StreamEdge, AnswersOneStep)
{
    EdgeFacts facts;
    GetParam().facts(facts);
    // Compares the names of the steps rather than their values, so that a failure prints words.
    // Two steps that shared a name would pass for each other.
    EXPECT_STREQ(NameOf(DecideEdge(facts)), NameOf(GetParam().step));
}

INSTANTIATE_TEST_SUITE_P(, StreamEdge, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<EdgeRow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace dashengine
