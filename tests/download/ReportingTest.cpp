/*
 * Checks when a player sends DVB error reports and what the request contains. A handler takes the
 * metrics of the manifest and decides in init whether this player reports at all. Later events
 * then go as URLs to a sender, which here just collects them. The clock is set by hand, because
 * the report carries the time.
 */
#include <gmock/gmock.h>

#include "download/CDashReportingHandler.h"
#include "support/Platform.h"
#include "util/DashDatetime.h"

namespace dashengine {
namespace {

struct Sender final : IReportSender {
    void sendReportingGet(const std::string& url, int) override { urls.push_back(url); }
    std::vector<std::string> urls;
};

// The probability counts in thousandths, so 1000 makes a player report for certain.
MpdMetricsType DvbErrors(uint32_t probability, const std::string& value = "1")
{
    return {"DVBErrors", {{"urn:dvb:dash:reporting:2014", value, "", probability, "http://r/log"}}};
}

const ReportingEvent kFailure{kReportTypeError, "C02", "http://h/1.m4s", "::1", "cdn a"};

TEST(Reporting, EncodesTheReportAndLeavesPasswordsOut)
{
    const testsupport::FakeClock clock(1656374400000);
    // The report gives the server's time, so its seconds read 05 although the clock stands at a
    // full minute.
    Dashcommon::g_timeGapWithServerSec = 5;
    Sender sender;
    CDashReportingHandler handler;
    handler.setMpdUrl("http://me:secret@h/m?a&b");
    handler.init({DvbErrors(1000)}, &sender);
    handler.reportingAnEvent(kFailure);

    EXPECT_THAT(sender.urls,
                testing::ElementsAre("http://r/log?mpdurl=http%3A%2F%2Fme%3A%2A%2A%2A%40h%2Fm%3Fa%26b"
                                     "&errorcode=C02&terror=2022-06-28T00:00:05Z&url=http%3A%2F%2Fh%2F1.m4s"
                                     "&ipaddress=%3A%3A1&servicelocation=cdn%20a"));
    EXPECT_TRUE(handler.isReported(kFailure));

    // From here on the same event sends nothing, so the count stays at 1.
    handler.set_validreporturl(false);
    handler.reportingAnEvent(kFailure);
    EXPECT_EQ(sender.urls.size(), 1u);
}

TEST(Reporting, OnlyAUsableFirstDescriptorCounts)
{
    // In the last case a usable DVBErrors entry stands second and is not looked at.
    const std::vector<MpdMetricsType> cases[] = {
        {}, {DvbErrors(0)}, {DvbErrors(1000, "0")}, {{"BufferLevel", {}}, DvbErrors(1000)}};
    for (const auto& metrics : cases) {
        Sender sender;
        CDashReportingHandler handler;
        handler.init(metrics, &sender);
        handler.reportingAnEvent(kFailure);
        EXPECT_FALSE(handler.isDVBReporting());
        EXPECT_TRUE(sender.urls.empty());
    }
}

TEST(Reporting, TheProbabilityDecidesHowManyPlayersReport)
{
    testsupport::FakeClock clock;
    Sender sender;
    int reporting = 0;
    // The clock moves on a second per player, so no two handlers are initialised at the same
    // moment.
    for (int player = 0; player < 1000; ++player, clock.Advance(1000)) {
        CDashReportingHandler handler;
        handler.init({DvbErrors(250)}, &sender);
        reporting += handler.isDVBReporting();
    }
    // The standard deviation of 250 in 1000 is about 14, so 60 leaves more than four of them on
    // each side.
    EXPECT_NEAR(reporting, 250, 60);
}

}  // namespace
}  // namespace dashengine
