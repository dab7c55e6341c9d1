/*
 * Compares what a host pulled with the samples of the expected tracks, and alters the origin's
 * answers for single paths. The check for a list of tracks builds the expected samples of each
 * stream type and passes them to the check for one stream, which first pulls all streams to their
 * end. From the second type on there is nothing left to pull, and the bytes kept by the host are
 * compared.
 */
#include "e2e/harness/EndToEnd.h"

#include <algorithm>

namespace e2e {

using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;

AssertionResult IsPrefixOf(const Samples& actual, const Samples& expected)
{
    // Stops at the end of the shorter list. Three samples that match the first three of five pass,
    // and so does an empty list; a sixth leaves `wanted` at the end, where it must not be
    // dereferenced.
    const auto [got, wanted] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (got == actual.end()) return AssertionSuccess();
    AssertionResult failure = AssertionFailure() << "sample " << got - actual.begin() << " is " << *got;
    if (wanted == expected.end()) return failure << ", after the last one";
    constexpr size_t kShownBytes = 16;
    return failure << " " << testing::PrintToString(got->bytes.substr(0, kShownBytes)) << ", not " << *wanted << " "
                   << testing::PrintToString(wanted->bytes.substr(0, kShownBytes));
}

AssertionResult Delivers(Host& host, DashStreamType type, const Samples& expected)
{
    if (const int result = host.PullToEnd(); result != DASH_END_OF_STREAM) {
        AssertionResult failure = AssertionFailure() << (result == DASH_OK ? "playback stalled" : "playback failed");
        // Lists all streams, since the one that failed need not be the one being compared.
        for (DashStreamType each : kStreamTypes)
            failure << "; stream " << each << " answers " << host.Result(each) << " after " << host.Bytes(each).size()
                    << " bytes";
        return failure;
    }
    const Samples actual = host.SamplesOf(type);
    if (AssertionResult prefix = IsPrefixOf(actual, expected); !prefix) return prefix << " in stream " << type;
    // A matching prefix can differ from the expected samples just by being too short.
    if (actual.size() == expected.size()) return AssertionSuccess();
    return AssertionFailure() << "stream " << type << " ended after " << actual.size() << " of " << expected.size()
                              << " samples";
}

AssertionResult Delivers(Host& host, const std::vector<Track>& tracks, size_t firstSegment)
{
    for (DashStreamType type : kStreamTypes) {
        Samples expected;
        // `firstSegment` counts for the first track of the type; the tracks of later Periods
        // follow from segment 0.
        for (const Track& track : tracks)
            if (track.type == type) expected = expected + track.SamplesOf(expected.empty() ? firstSegment : 0);
        if (AssertionResult result = Delivers(host, type, expected); !result) return result;
    }
    return AssertionSuccess();
}

void EndToEnd::OnRequest(const std::string& path, std::function<void(Response&)> change)
{
    origin.SetHook([path, change](const Request& request, Response& response) {
        if (request.path == path) change(response);
    });
}

void EndToEnd::OnFirstRequest(const std::string& path, std::function<void(Response&)> change)
{
    origin.SetHook([path, change](const Request& request, Response& response) {
        // Attempts count from 1, so a retry gets the unaltered answer.
        if (request.path == path && request.attempt == 1) change(response);
    });
}

// The engine's timeout is set to twice the test deadline, so a wait with that deadline runs out
// first.
void EndToEnd::Stall(const std::string& path, size_t afterBytes)
{
    // Or the engine would end the stall itself.
    host.Set("maxConnectionTimeout", static_cast<int>(2 * testsupport::kDeadline.count()));
    OnFirstRequest(path, [afterBytes](Response& response) { response.stallAfter = afterBytes; });
}

bool EndToEnd::AwaitRequest(const std::string& path) const
{
    return WaitUntil([&] { return WasRequested(path); });
}

}  // namespace e2e
