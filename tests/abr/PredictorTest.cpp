// The four predictors, fed by hand on a clock that stands still.
#include <gtest/gtest.h>

#include <climits>

#include "abr/AbrFactory.h"
#include "support/Platform.h"

using namespace Dashcommon;

namespace {

// The predictor sees no time but what this clock gives it, so each result follows exactly from the
// bytes and milliseconds in the test.
class Predictor : public testing::Test {
protected:
    // Builds a new predictor, so a loop over names or cases carries nothing from one round to the
    // next.
    void Start(const char* name)
    {
        predictor = CreateBandwidthPredictor(name);
        predictor->Start(NORMAL_SENSITIVITY);
    }

    // Moves the clock first, so that the report ends now and began spanMs ago. A negative span
    // sets the clock back and yields a report that ends before it starts.
    void Receive(unsigned bytes, int spanMs)
    {
        clock.Advance(spanMs);
        predictor->AddRxTimeInfo(clock.NowMs() - spanMs, clock.NowMs(), bytes);
    }

    int PollAfter(int ms)
    {
        clock.Advance(ms);
        predictor->OnPolling(clock.NowMs());
        return predictor->GetCurrentBandwidth();
    }

    // One more than the 250 ms interval of NORMAL_SENSITIVITY, because a poll at exactly 250 ms
    // does not count as due yet.
    int PollWhenDue() { return PollAfter(251); }

    // Reports bps / 80 bytes over 100 ms, which is the rate asked for: 8'000'000 gives 100'000
    // bytes, or 800'000 bits in a tenth of a second. The poll comes 351 ms after the previous one,
    // which also exceeds the longest interval of 300 ms.
    int Measure(int bps)
    {
        Receive(bps / 80, 100);
        return PollWhenDue();
    }

    testsupport::FakeClock clock;
    std::unique_ptr<IBandwidthPredictor> predictor;
};

TEST_F(Predictor, TheModeSetsIntervalAndSampleCount)
{
    // The unknown modes 7 and -1 get the values of mode 1.
    const struct {
        int mode;
        unsigned intervalMs;
        int samples;
    } cases[] = {{0, 300, 15}, {1, 250, 10}, {2, 200, 5}, {7, 250, 10}, {-1, 250, 10}};
    for (const auto& c : cases) {
        Start("AVG");
        predictor->Start(static_cast<ESwitchMode>(c.mode));
        EXPECT_EQ(predictor->GetMonitorInterval(), c.intervalMs);
        // Twenty zeros fill the largest window of 15, so the one real sample shows its length:
        // 3'000'000 / 15 gives 200'000, and 3'000'000 / 5 gives 600'000.
        for (int i = 0; i < 20; ++i) Measure(0);
        EXPECT_EQ(Measure(3'000'000), 3'000'000 / c.samples) << c.mode;
    }
}

TEST_F(Predictor, EachPollsOnlyWhileMonitoringAndKeepsItsEstimateOverARestart)
{
    for (const char* name : {"AVG", "EWMA", "Kalman", "ACTE"}) {
        SCOPED_TRACE(name);
        Start(name);
        EXPECT_EQ(Measure(8'000'000), 8'000'000);
        predictor->Stop();
        EXPECT_FALSE(predictor->IsMonitoring());
        // While stopped, the predictor ignores both the report and the poll and returns the old
        // estimate.
        EXPECT_EQ(Measure(800'000), 8'000'000);
        predictor->Start(NORMAL_SENSITIVITY);
        EXPECT_EQ(predictor->GetCurrentBandwidth(), 8'000'000);
    }
}

TEST_F(Predictor, EachSaturatesOnAFastLinkAndComesBackDown)
{
    for (const char* name : {"AVG", "EWMA", "Kalman", "ACTE"}) {
        SCOPED_TRACE(name);
        Start(name);
        // Over 251 ms these are about 3.2 Gbit/s, which exceeds INT_MAX, about 4.5 Gbit/s, which
        // exceeds 32 bits unsigned, and a byte count whose bits no longer fit in 32 bits. A
        // wrapped product would show up as a small or negative rate.
        for (unsigned bytes : {100'000'000U, 140'000'000U, UINT_MAX}) {
            Receive(bytes, 251);
            EXPECT_NEAR(PollAfter(0), INT_MAX, 1);
            EXPECT_NEAR(predictor->GetAverageBandwidth(), INT_MAX, 1);
        }
        // A saturated estimate must not stick: sixty ordinary measurements have to pull it well
        // away from the ceiling.
        for (int i = 0; i < 60; ++i) Measure(8'000'000);
        EXPECT_LT(predictor->GetCurrentBandwidth(), INT_MAX / 2);
    }
}

TEST_F(Predictor, EachGoesOnMeasuringWhenTheClockIsSetBack)
{
    for (const char* name : {"AVG", "EWMA", "Kalman", "ACTE"}) {
        SCOPED_TRACE(name);
        Start(name);
        Measure(8'000'000);
        // One hour back. If the interval were still counted from the old time, no poll would be
        // due and the estimate would stay at 8'000'000, outside the tolerance below.
        clock.Advance(-3'600'000);
        for (int i = 0; i < 20; ++i) Measure(4'000'000);
        EXPECT_NEAR(predictor->GetCurrentBandwidth(), 4'000'000, 2'000'000);
    }
}

TEST_F(Predictor, APollWaitsForTheIntervalUnlessAMebibyteArrivedOverAMeasurableSpan)
{
    Start("AVG");
    EXPECT_EQ(PollWhenDue(), 0);
    // Exactly one mebibyte is not enough to poll early. The result comes at 128 + 122 + 1 = 251 ms
    // and is 8'388'608 bits over the 128 ms of transfer, not over the time waited.
    Receive(1024 * 1024, 128);
    EXPECT_EQ(PollAfter(122), 0);
    EXPECT_EQ(PollAfter(1), 65'536'000);

    Start("AVG");
    // More than a mebibyte, but 6 ms is too short to measure. The next report makes it 1'500'000
    // bytes over 30 ms, and the poll succeeds long before the interval ends.
    Receive(1'400'000, 6);
    EXPECT_EQ(PollAfter(0), 0);
    Receive(100'000, 24);
    EXPECT_EQ(PollAfter(0), 400'000'000);
}

TEST_F(Predictor, AResetDiscardsWhatWasReceivedAndRestartsTheInterval)
{
    Start("AVG");
    Receive(900'000, 200);
    clock.Advance(5000);
    // More than 5 s have passed since the start, so without the restart the poll after the next
    // report would be due at once. The bytes from before the reset must not enter either: 10'000
    // bytes in 100 ms make 800'000.
    predictor->ResetRxBaseTime(clock.NowMs());
    Receive(10'000, 100);
    EXPECT_EQ(PollAfter(0), 0);
    EXPECT_EQ(PollAfter(151), 800'000);
}

TEST_F(Predictor, TheAverageCoversAllTheTimeSinceStart)
{
    Start("AVG");
    Receive(999, 10);
    // A second Start begins the average anew and drops the 999 bytes.
    predictor->Start(NORMAL_SENSITIVITY);
    EXPECT_EQ(predictor->GetAverageBandwidth(), 0);
    Receive(1'000'000, 800);
    // Idle time counts here, unlike in the current estimate: 8'000'000 bits over 800 + 1200 ms.
    clock.Advance(1200);
    EXPECT_EQ(predictor->GetAverageBandwidth(), 4'000'000);
}

TEST_F(Predictor, AvgTakesTheMeanOfTheNewestSamples)
{
    Start("AVG");
    Receive(500'000, 11);  // too short for a sample, and its bytes enter no later one
    EXPECT_EQ(PollWhenDue(), 0);
    Receive(1'000'000, 800);
    EXPECT_EQ(PollAfter(0), 10'000'000);

    // With a count of 0 the polls leave the estimate alone but still store their samples, which
    // the larger counts below then read.
    predictor->SetSampleCount(0);
    predictor->SetCurrentBandwidth(42);
    for (int mbps = 1; mbps <= 60; ++mbps) EXPECT_EQ(Measure(mbps * 1'000'000), 42);
    predictor->SetSampleCount(3);
    // A poll without new data adds no sample, so the newest three are still 58, 59 and 60.
    EXPECT_EQ(PollWhenDue(), 59'000'000);
    predictor->SetSampleCount(100);
    EXPECT_EQ(PollWhenDue(), 35'500'000);  // the ring holds 11 to 60
}

TEST_F(Predictor, EwmaBlendsTheNewestSampleInAtEveryPoll)
{
    Start("EWMA");
    EXPECT_EQ(PollWhenDue(), 0);
    // Here 5 ms are enough for a sample, although 11 ms are too short for AVG.
    Receive(5000, 5);
    EXPECT_EQ(PollWhenDue(), 8'000'000);
    predictor->SetCurrentBandwidth(42);
    // The blend is 0.65 of the old estimate and 0.35 of the sample: 5'200'000 + 1'400'000. The 42
    // set by hand does not enter it. The next poll has no new data and blends 4'000'000 in again:
    // 4'290'000 + 1'400'000.
    EXPECT_EQ(Measure(4'000'000), 6'600'000);
    EXPECT_EQ(PollWhenDue(), 5'690'000);
}

TEST_F(Predictor, KalmanWeighsAMeasurementByHowFarItMoved)
{
    Start("Kalman");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Measure(10'000'000), 10'000'000);
    // The gain is P / (P + R), and R is the distance in Mbit/s between measurement and estimate:
    // 6, then 3, then 0.5. The last step moves 5'500'000 by 2.5 / 3 of the 500'000 difference.
    EXPECT_EQ(Measure(4'000'000), 7'000'000);  // P = R = 6
    Receive(500'000, 11);                      // too short: the last measurement counts again
    EXPECT_EQ(PollWhenDue(), 5'500'000);       // P = R = 3
    EXPECT_EQ(Measure(5'000'000), 5'083'334);  // P = 2.5, R = 0.5

    Start("Kalman");
    // An empty poll leaves an estimate of 0, with which the first measurement is then averaged.
    // Without that poll it is taken whole, as in the run above.
    EXPECT_EQ(PollWhenDue(), 0);
    EXPECT_EQ(Measure(10'000'000), 5'000'000);
}

TEST_F(Predictor, ActeTakesTheGenerationTimeOutOfTheAcceptedReports)
{
    struct Report {
        unsigned bytes;
        int ms;
    };
    // Where the corrected rate is not believed, the result is the plain mean, as in 15'000 bytes
    // over 120 ms for 1'000'000. The full window keeps 202'000 bytes over 1010 ms, and the three
    // short reports count as 8 + 1 + 1 ms.
    const struct {
        const char* what;
        std::vector<Report> reports;
        int bps;
    } cases[] = {
        {"a slow, small report shuts out the fast one behind it", {{10'000, 100}, {100, 10}, {4900, 10}}, 4'000'000},
        {"a fast report follows an accepted one", {{8000, 90}, {2000, 10}, {100, 10}, {4900, 10}}, 4'000'000},
        {"a large, slow report is accepted", {{100, 20}, {10, 10}, {4990, 10}, {9900, 80}}, 4'000'000},
        {"ten times the mean or more is not believed", {{12'000, 100}, {100, 10}, {2900, 10}}, 1'000'000},
        {"nor is less than the mean", {{5000, 100}, {100, 10}, {24'900, 10}}, 2'000'000},
        {"no time is left for transmission", {{10'000, 100}, {10'000, 10}, {1000, 90}}, 840'000},
        {"a full window drops its oldest report", {{100'000, 1000}, {200'000, 1000}, {2000, 10}}, 1'600'000},
        {"a report takes at least 1 ms, also on a clock set back", {{800, 8}, {100, 0}, {100, -5}}, 800'000},
        {"only empty reports are left", {{1000, 1500}, {0, 1500}}, 0},
    };
    for (const auto& c : cases) {
        Start("ACTE");
        for (const Report& report : c.reports) Receive(report.bytes, report.ms);
        EXPECT_EQ(PollWhenDue(), c.bps) << c.what;
    }
}

TEST_F(Predictor, ActeWaitsForAnIntervalOfElapsedOrOfTransferTime)
{
    Start("ACTE");
    Receive(10'000, 100);
    EXPECT_EQ(PollAfter(0), 0);
    // The clock has moved 100 ms, but the two transfers add up to 250 ms, which is enough: 25'000
    // bytes over 250 ms make 800'000.
    predictor->AddRxTimeInfo(clock.NowMs() - 150, clock.NowMs(), 15'000);  // a second transfer, side by side
    EXPECT_EQ(PollAfter(0), 800'000);

    predictor->SetCurrentBandwidth(42);
    // A single report without length does not replace the value set by hand, even though 251 ms
    // have passed.
    Receive(100, 0);
    EXPECT_EQ(PollWhenDue(), 42);
}

}  // namespace
