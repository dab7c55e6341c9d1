/*
 * Turns good answers of the test origin into slow, broken or refused ones, and keeps the counts by
 * which a test judges the engine's errors. The constructor rolls the habits of one network from
 * its name. Spoil then rolls the fate of each request, first hampering the answer harmlessly and
 * then perhaps making it fail. The Excuses methods compare an error with the faults counted so
 * far, under the same lock.
 */
#include "soak/BadNetwork.h"

#include <cstdio>

#include "soak/Programme.h"

namespace soak {
namespace {

using namespace std::chrono_literals;
using testsupport::Request;
using testsupport::Response;

constexpr int kEngineRetries = 10;
constexpr int kMostFaultsInARow = 3;
constexpr int kUnavailable = 503;

// The number of bytes the answer will carry, with both ends of the range inclusive. Of 1000 bytes,
// "200-299" gives 100, and so does "900-", which leaves `last` at 999. For an empty body `last`
// wraps round, but `first < whole` is then false and the result is 0.
size_t BodyBytes(const Request& request, const Response& response)
{
    const size_t whole = response.body ? response.body->size() : 0;
    size_t first = 0;
    size_t last = whole - 1;
    if (!response.ignoreRange) sscanf(request.range.c_str(), "%zu-%zu", &first, &last);
    return first < whole ? std::min(last + 1, whole) - first : 0;
}

// From before the first byte to after the last, and most often near either end.
size_t AnyPlace(Dice& dice, size_t bytes)
{
    const size_t distance = dice.AnyMagnitude(bytes + 1) - 1;
    return dice.Percent(70) ? distance : bytes - distance;
}

void Refuse(Dice& dice, Response& response)
{
    if (dice.Percent(25)) {
        response.hangUp = true;
        return;
    }
    response.status = dice.OneOf({500, 501, 502, kUnavailable, 504});
    response.SetBody(dice.Percent(50) ? "<html>This is not media.</html>" : "");
}

// In all, 35% of faults are refusals, 13% stall and 52% are cut short.
void Fail(Dice& dice, size_t bytes, Response& response)
{
    if (dice.Percent(35)) return Refuse(dice, response);
    (dice.Percent(20) ? response.stallAfter : response.cutAfter) = AnyPlace(dice, bytes);
}

}  // namespace

BadNetwork::BadNetwork(std::string name) : m_name(std::move(name))
{
    Dice dice(m_name);
    m_delayPercent = dice.OneOf({0, 10, 40});
    // A value listed twice is twice as likely, so half of all networks honour every range.
    m_ignoreRangePercent = dice.OneOf({0, 0, 10, 100});
    m_chunkedPercent = dice.OneOf({0, 20, 100});
    m_faultPercent = dice.OneOf({0, 10, 20, 30, 40});
    if (dice.Percent(12)) m_outageAfter = dice.Below(20);
}

void BadNetwork::Spoil(const Request& request, Response& response)
{
    // The attempt is part of the seed, so that a retry is rolled afresh instead of meeting the
    // same fate for ever.
    Dice dice(m_name + request.path + "#" + std::to_string(request.attempt));
    // Must be set before BodyBytes, which reads it to tell whether the range counts.
    response.ignoreRange = dice.Percent(m_ignoreRangePercent);
    const size_t bytes = BodyBytes(request, response);
    Hamper(dice, bytes, response);

    const std::lock_guard guard(m_lock);
    const bool isSegment = request.path != e2e::kManifestPath;
    // Counted before IsDown is asked: with m_outageAfter at 5, five segment requests get through
    // and the sixth is the first to fail.
    m_segmentRequests += isSegment;
    int& inARow = m_faultsInARow[request.path];
    if (request.path.rfind(Programme::kDeadMirror, 0) == 0) {
        response.status = kUnavailable;
    } else if (isSegment && IsDown()) {
        // The limit on faults in a row does not apply here or to the dead mirror, but both still
        // add to the count. The first request for that path after the outage therefore passes if
        // three or more have failed.
        Refuse(dice, response);
    } else if (inARow < kMostFaultsInARow && dice.Percent(m_faultPercent)) {
        Fail(dice, bytes, response);
    } else {
        inARow = 0;
        return;
    }
    ++inARow;
    ++m_faults;
    m_manifestFaults += !isSegment;
}

// In ways that fail no request.
void BadNetwork::Hamper(Dice& dice, size_t bytes, Response& response) const
{
    constexpr size_t kSlowestBytesPerSecond = 10'000;
    response.chunked = dice.Percent(m_chunkedPercent);
    if (dice.Percent(m_delayPercent)) response.delay = dice.UpTo(300ms);
    // A body of 100,000 bytes takes between a twentieth and half a second. The floor speeds up
    // small bodies, which would otherwise crawl.
    if (dice.Percent(m_delayPercent))
        response.bytesPerSecond = std::max(bytes * dice.Between(2, 20), kSlowestBytesPerSecond);
}

bool BadNetwork::ExcusesFailedOpens(int code, int count) const
{
    const std::lock_guard guard(m_lock);
    return code == DASH_ERROR_MPD_DOWNLOAD && count <= m_manifestFaults;
}

bool BadNetwork::ExcusesFailedPull(int code) const
{
    const std::lock_guard guard(m_lock);
    const bool blamesTheNetwork =
        code == DASH_ERROR_RETRIES_SPENT || code == DASH_ERROR_TRANSPORT || code == DASH_ERROR_TRANSFER;
    // Needs the outage to be still on, so ask before calling EndOutage. The faults are counted
    // over all paths, manifests included.
    return blamesTheNetwork && IsDown() && m_faults >= kEngineRetries;
}

void BadNetwork::EndOutage()
{
    const std::lock_guard guard(m_lock);
    m_outageAfter.reset();
}

int BadNetwork::Faults() const
{
    const std::lock_guard guard(m_lock);
    return m_faults;
}

}  // namespace soak
