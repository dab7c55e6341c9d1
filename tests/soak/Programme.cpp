/*
 * Makes up a random clip, publishes it and works out which samples an engine must deliver from a
 * given position. AnyShape settles what the Periods share, and AnyPeriod and AnySet fill them in
 * with further rolls of the same dice, so the order of the rolls is part of what a seed means.
 * Matches lists the expected segments with SlotsFrom, guesses the Representation of each with
 * LikeliestVersion and compares the result with what the host received. The slots point into
 * m_presentation and must not outlive it.
 */
#include "soak/Programme.h"

#include <algorithm>

namespace soak {
namespace {

using namespace e2e;
using std::to_string;
using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;

// In the order of the Addressing enumerators: AnyAddressing casts an index of this array to one,
// and Describe goes the other way. A new kind of addressing needs its name at the same place.
constexpr const char* kAddressingNames[] = {"number",  "timeline",     "list",     "ranges",
                                            "indexed", "indexed-bare", "self-init"};
constexpr int kSampleGroupWidth = 3840;
// With a manifest that states far less, a second of this overfills the engine's input and output together.
constexpr uint32_t kOversizedBandwidth = 20'000'000;

// What all Periods of a programme have in common.
struct Shape {
    std::vector<DashStreamType> types;
    std::optional<Addressing> addressing;  // without one, each track has its own
    bool sampleGroups = false;
    // At most one type, and it applies in every Period. Comparing a type with it is false for all
    // types while it is empty.
    std::optional<DashStreamType> oversized;
    int periods = 1;
};

Addressing AnyAddressing(Dice& dice)
{
    return static_cast<Addressing>(dice.Below(std::size(kAddressingNames)));
}

Shape AnyShape(Dice& dice)
{
    Shape shape;
    // Repetition is weight: of nine entries, three are video with audio and three have all three
    // types. Video comes first wherever it is present, which the roll for sample groups relies on.
    shape.types = dice.OneOf<std::vector<DashStreamType>>({{kVideo},
                                                           {kAudio},
                                                           {kVideo, kSubtitle},
                                                           {kVideo, kAudio},
                                                           {kVideo, kAudio},
                                                           {kVideo, kAudio},
                                                           {kVideo, kAudio, kSubtitle},
                                                           {kVideo, kAudio, kSubtitle},
                                                           {kVideo, kAudio, kSubtitle}});
    if (dice.Percent(85)) shape.addressing = AnyAddressing(dice);
    shape.sampleGroups = shape.types[0] == kVideo && dice.Percent(35);
    if (dice.Percent(20)) shape.oversized = shape.types[dice.Below(shape.types.size())];
    // An oversized programme never gets three Periods, and three in four have just one.
    shape.periods = dice.OneOf({1, 1, 2, shape.oversized ? 1 : 3});
    return shape;
}

std::string Describe(const Shape& shape)
{
    std::string text = shape.addressing ? kAddressingNames[static_cast<int>(*shape.addressing)] : "mixed";
    for (DashStreamType type : shape.types) {
        text += type == kVideo ? " video" : type == kAudio ? " audio" : " subtitles";
        if (type == shape.oversized) text += "(oversized)";
    }
    return text + (shape.sampleGroups ? " sample-groups" : "") + " periods=" + to_string(shape.periods);
}

AdaptationSet AnySet(Dice& dice, const Shape& shape, DashStreamType type, const std::string& name, int durationMs)
{
    const bool oversized = type == shape.oversized;
    // Rolled once for the whole set, so all its rungs have equally many segments and the first
    // track can speak for the others. AnyPeriod's durations are multiples of 2000 ms, which both
    // lengths divide: 6000 ms makes six segments or three.
    const int segmentMs = dice.OneOf({1000, oversized ? 1000 : 2000});
    const int fragments = dice.OneOf({1, 1, 2, 5, 25});
    const int rungs = type == kSubtitle ? 1 : dice.Between(1, oversized ? 2 : Programme::kMostRungs);

    std::vector<Track> ladder;
    for (int rung = 1; rung <= rungs; ++rung) {
        const uint32_t stated = rung * (type == kVideo ? 200'000 : 32'000);
        // Ordinary media has 50% to 150% of the stated rate, so a second video rung states 400,000
        // and may have 200,000 to 600,000. Oversized media ignores the statement: the first video
        // rung then has a hundred times what it states.
        const uint32_t actual = oversized ? kOversizedBandwidth : stated * dice.Between(2, 6) / 4;
        Track track =
            Synthetic{type, name + "r" + to_string(rung), actual, durationMs / segmentMs, segmentMs, fragments}.Make();
        // Set after Make, which was given the actual rate, so that the statement and the media can
        // disagree.
        track.bandwidth = stated;
        // The argument of value_or is evaluated even where the shape fixes the addressing, so a
        // roll is spent either way. Skipping it would shift all later rolls.
        track.addressing = shape.addressing.value_or(AnyAddressing(dice));
        track.startNumber = dice.OneOf({0, 1, 1, 1000});
        if (shape.sampleGroups) track.width = kSampleGroupWidth;
        ladder.push_back(std::move(track));
    }
    return ladder;
}

Period AnyPeriod(Dice& dice, const Shape& shape, const std::string& name)
{
    const int durationMs = 2000 * dice.Between(1, shape.oversized ? 2 : 5);
    Period period{{}, "id=\"" + name + '"'};
    for (DashStreamType type : shape.types) {
        const int sets = type == shape.oversized ? 1 : dice.Between(1, Programme::kMostSets);
        for (int i = 0; i < sets; ++i) {
            // Period, type, set and rung together give each track a name of its own, which the
            // comparison of samples depends on.
            period.sets.push_back(
                AnySet(dice, shape, type, name + "t" + to_string(type) + "s" + to_string(i), durationMs));
            // Or a first play would take the last audio set.
            if (i == 0) period.sets.back().attributes = R"(selectionPriority="1")";
        }
    }
    return period;
}

// Any track would do, because all sets of a Period are made for the same duration.
int64_t DurationOf(const Period& period)
{
    const Track& track = period.sets[0].tracks[0];
    return static_cast<int64_t>(track.media.segments.size()) * track.segmentMs;
}

// The first of its type stands in for a set that the Period does not have.
const AdaptationSet* FindSet(const Period& period, DashStreamType type, size_t index)
{
    std::vector<const AdaptationSet*> sets;
    for (const AdaptationSet& set : period.sets)
        if (set.tracks[0].type == type) sets.push_back(&set);
    return sets.empty() ? nullptr : sets[index < sets.size() ? index : 0];
}

// Every sample begins with its track's name, so the first one tells which Representation the engine took.
Samples LikeliestVersion(const AdaptationSet& set, size_t index, std::string_view firstBytes)
{
    // If no track fits, the last one's samples are returned, and the caller's comparison then
    // reports the difference. With no bytes to go by, the first track fits.
    Samples version;
    for (const Track& track : set.tracks) {
        version = track.SamplesOf(index, index + 1);
        const size_t common = std::min(firstBytes.size(), version[0].bytes.size());
        if (version[0].bytes.compare(0, common, firstBytes.substr(0, common)) == 0) break;
    }
    return version;
}

// Spreads the bytes over the samples from `first` on: 150 bytes against samples of 100 fill one
// and half of the next. No bytes at all is a success, even past the last sample.
AssertionResult BeginsWith(const Samples& samples, size_t first, std::string_view bytes)
{
    for (size_t i = first; !bytes.empty(); ++i) {
        if (i == samples.size()) return AssertionFailure() << "an unfinished 'mdat' goes on after the last sample";
        const std::string_view part = bytes.substr(0, samples[i].bytes.size());
        if (samples[i].bytes.compare(0, part.size(), part) != 0)
            return AssertionFailure() << "an unfinished 'mdat' differs in sample " << i;
        bytes.remove_prefix(part.size());
    }
    return AssertionSuccess();
}

}  // namespace

Programme::Programme(Dice dice)
{
    const Shape shape = AnyShape(dice);
    for (int i = 0; i < shape.periods; ++i)
        m_presentation.periods.push_back(AnyPeriod(dice, shape, "p" + to_string(i)));
    // The dead mirror can only be the first, so with it the engine's most preferred address is one
    // that fails.
    if (dice.Percent(30)) m_mirrors = {dice.Percent(30) ? kDeadMirror : "/one", "/two", "/three"};
    m_description = Describe(shape) + (m_mirrors.empty() ? "" : " mirrors");
}

std::string Programme::PublishOn(Origin& origin) const
{
    if (m_mirrors.empty()) return Publish(origin, m_presentation);

    Presentation mirrored = m_presentation;
    int priority = 0;
    for (const std::string& mirror : m_mirrors) {
        // Nothing is published for the dead mirror, yet it is listed below and uses up priority 1,
        // leaving 2 and 3 to the others.
        if (mirror != kDeadMirror) Publish(origin, m_presentation, mirror);
        mirrored.children += "<BaseURL dvb:weight=\"1\" dvb:priority=\"" + to_string(++priority) +
                             "\" serviceLocation=\"" + mirror + "\">" + origin.Url(mirror) + "/</BaseURL>";
    }
    origin.Serve(kManifestPath, Xml(mirrored));
    return origin.Url(kManifestPath);
}

int64_t Programme::DurationMs() const
{
    int64_t total = 0;
    for (const Period& period : m_presentation.periods) total += DurationOf(period);
    return total;
}

size_t Programme::LargestSegmentBytes() const
{
    size_t largest = 0;
    for (const AdaptationSet& set : m_presentation.periods[0].sets)
        largest = std::max(largest, set.tracks.back().media.segments[0].size());
    return largest;
}

size_t Programme::PeriodAt(int64_t ms) const
{
    // A position at or past the end counts as the last millisecond. With two Periods of 4000 ms,
    // 3999 is in Period 0, 4000 in Period 1, and so is 9000.
    int64_t skipMs = std::min(ms, DurationMs() - 1);
    size_t index = 0;
    while (index + 1 < m_presentation.periods.size() && skipMs >= DurationOf(m_presentation.periods[index]))
        skipMs -= DurationOf(m_presentation.periods[index++]);
    return index;
}

std::vector<Programme::Slot> Programme::SlotsFrom(const Position& from, DashStreamType type) const
{
    const auto chosen = from.chosenSets.find(type);
    // A choice of set holds only in the Period it was made in. If the position lies in another
    // one, the first set is expected.
    const bool isChosenHere = chosen != from.chosenSets.end() && chosen->second.period == PeriodAt(from.ms);
    size_t setIndex = isChosenHere ? static_cast<size_t>(chosen->second.set) : 0;
    int64_t skipMs = std::min(from.ms, DurationMs() - 1);

    std::vector<Slot> slots;
    for (const Period& period : m_presentation.periods) {
        if (skipMs >= DurationOf(period)) {
            skipMs -= DurationOf(period);
            continue;
        }
        // The exchange uses the chosen index once, for the Period where play begins, and later
        // Periods start again from set 0.
        const AdaptationSet* set = FindSet(period, type, std::exchange(setIndex, 0));
        if (!set) break;
        const Track& track = set->tracks[0];
        // Play begins with the segment that contains the position, and later Periods begin at
        // their first. With two Periods of 4000 ms in segments of 1000, position 5500 leaves 1500
        // and starts at segment 1 of the second.
        for (size_t i = std::exchange(skipMs, 0) / track.segmentMs; i < track.media.segments.size(); ++i)
            slots.push_back({set, i});
    }
    return slots;
}

AssertionResult Programme::Matches(const Host& host, DashStreamType type, const Position& from) const
{
    const Samples actual = host.SamplesOf(type);
    const std::string_view unfinished = host.UnfinishedMediaData(type);

    Samples expected;
    for (const Slot& slot : SlotsFrom(from, type)) {
        // The samples expected so far tell where the next segment starts in what was received.
        // Once the complete samples run out, the unfinished data has to identify the track.
        const std::string_view firstBytes =
            expected.size() < actual.size() ? actual[expected.size()].bytes : unfinished;
        expected = std::move(expected) + LikeliestVersion(*slot.set, slot.index, firstBytes);
    }
    if (AssertionResult prefix = IsPrefixOf(actual, expected); !prefix) return prefix;
    // Too few samples are an error only at the end of the stream, since before that the engine may
    // still be at work.
    if (host.Result(type) == DASH_END_OF_STREAM && actual.size() < expected.size())
        return AssertionFailure() << "it ended after " << actual.size() << " of " << expected.size() << " samples";
    // The unfinished data must carry on exactly where the complete samples stop.
    return BeginsWith(expected, actual.size(), unfinished);
}

}  // namespace soak
