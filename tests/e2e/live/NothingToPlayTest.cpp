// A live stream that runs out before any of its media has come fails, where an end would tell the host it has all.
#include "e2e/live/Live.h"

namespace e2e {
namespace {

// Moves every timeline of the manifest by so much.
void ShiftTimelines(Response& response, int64_t byMs)
{
    std::string manifest = *response.body;
    const std::string attribute = " t=\"";
    for (size_t at = manifest.find(attribute); at != std::string::npos; at = manifest.find(attribute, at + 1)) {
        const size_t value = at + attribute.size();
        const size_t end = manifest.find('"', value);
        manifest.replace(value, end - value, std::to_string(std::stoll(manifest.substr(value, end - value)) + byMs));
    }
    response.SetBody(manifest);
}

// A short update period ends the wait through refreshes that bring nothing; an hour's must not keep it waiting.
class NothingToPlay : public Live, public testing::WithParamInterface<int64_t> {
protected:
    LivePresentation TimelineChannel() const
    {
        LivePresentation channel = Channel(LiveAddressing::Timeline);
        channel.updatePeriodMs = GetParam();
        return channel;
    }
};

INSTANTIATE_TEST_SUITE_P(UpdatePeriod, NothingToPlay, testing::Values(1000, 3'600'000));

TEST_P(NothingToPlay, AClockThatRunsAheadOfTheManifestFailsThePlayback)
{
    LivePresentation channel = TimelineChannel();
    channel.timing = Timing::HttpIso;
    OnRequest(kTimePath, [](const Request&, Response& response) {
        *response.date += 3600;
        response.SetBody(DateTime(*response.date));
    });
    ASSERT_EQ(Open(channel), DASH_OK);
    EXPECT_EQ(host->PullToEnd(), DASH_ERROR_MPD_PARSE);
    EXPECT_TRUE(Played(kVideo).empty());
}

TEST_P(NothingToPlay, ATimelineThatLiesBeforeTheWindowFailsThePlayback)
{
    OnRequest(kManifestPath, [](const Request&, Response& response) { ShiftTimelines(response, -100'000); });
    ASSERT_EQ(Open(TimelineChannel()), DASH_OK);
    EXPECT_EQ(host->PullToEnd(), DASH_ERROR_MPD_PARSE);
    EXPECT_TRUE(Played(kVideo).empty());
}

}  // namespace
}  // namespace e2e
