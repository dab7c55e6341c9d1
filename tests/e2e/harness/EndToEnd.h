// The fixture of the end-to-end tests, and what they assert about the streams that a host pulled.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "e2e/harness/Host.h"
#include "e2e/harness/Presentation.h"
#include "support/Origin.h"
#include "support/Platform.h"
#include "support/Wait.h"

namespace e2e {

using testsupport::Origin;
using testsupport::Request;
using testsupport::Response;
using testsupport::WaitUntil;

// Pulls to the end, which must be a regular one, and compares the stream's samples.
testing::AssertionResult Delivers(Host& host, DashStreamType type, const Samples& expected);
// The same for all three streams: each gives its tracks one after the other, the first from `firstSegment` on.
testing::AssertionResult Delivers(Host& host, const std::vector<Track>& tracks, size_t firstSegment = 0);
// For a playback that failed or is still under way: what came so far is how `expected` begins.
testing::AssertionResult IsPrefixOf(const Samples& actual, const Samples& expected);

// The origin outlives the test's body, so a hook captures its locals by value.
class EndToEnd : public testing::Test {
protected:
    // Publishes the presentation and opens it, with `suffix` after its URL.
    int Open(const Presentation& presentation, const std::string& suffix = {})
    {
        return host.Open(Publish(origin, presentation) + suffix);
    }

    // Sets the hook of the origin to change its answers for one path: all, or only that to the first request.
    void OnRequest(const std::string& path, std::function<void(Response&)> change);
    void OnFirstRequest(const std::string& path, std::function<void(Response&)> change);

    // Keeps the first answer for the path open after so many bytes, until `origin.ReleaseStalls()`.
    void Stall(const std::string& path, size_t afterBytes = 0);
    bool WasRequested(const std::string& path) const { return !origin.Requests(path).empty(); }
    [[nodiscard]] bool AwaitRequest(const std::string& path) const;

    testsupport::FakeDeviceRoot device;
    Origin origin;
    Host host;
};

// For tables whose rows have a `name`.
template <typename Row>
class EndToEndTable : public EndToEnd, public testing::WithParamInterface<Row> {
};

struct RowName {
    template <typename Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const
    {
        return info.param.name;
    }
};

}  // namespace e2e
