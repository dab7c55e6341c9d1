// Every operation from several threads at once. The sanitizers do the judging.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "Ladders.h"
#include "abr/AbrFactory.h"
#include "util/DashDatetime.h"
#include "util/DashSettingMgr.h"

using namespace Dashcommon;
using namespace testsupport;

namespace {

// Runs the same 500 rounds on three threads at once. All are joined before it returns, so the
// callbacks may capture the caller's locals by reference.
void Hammer(const std::function<void(int round)>& calls)
{
    std::thread threads[3];
    for (std::thread& thread : threads)
        thread = std::thread([&] {
            for (int round = 0; round < 500; ++round) calls(round);
        });
    // Needed before the array goes out of scope, because destroying a joinable std::thread ends
    // the program.
    for (std::thread& thread : threads) thread.join();
}

TEST(AbrThreads, Predictors)
{
    for (const char* name : {"AVG", "EWMA", "Kalman", "ACTE"}) {
        const auto predictor = CreateBandwidthPredictor(name);
        Hammer([&](int round) {
            // Each round reports a time 300 ms further on, so that polls fall due without any real
            // waiting.
            const int64_t nowMs = has_getTime() + round * 300;
            // Another thread may start or stop the predictor between the check and the call, so
            // Start must also cope with a predictor that is already running.
            if (!predictor->IsMonitoring()) predictor->Start(HIGH_SENSITIVITY);
            predictor->ResetRxBaseTime(nowMs - 300);
            predictor->AddRxTimeInfo(nowMs - 100, nowMs, 50'000);
            // Runs from 0, which stops averaging, to 499, far more than the samples kept.
            predictor->SetSampleCount(round);
            predictor->SetMonitorInterval(predictor->GetMonitorInterval());
            predictor->OnPolling(nowMs);
            // The threads interleave differently in each run, so no exact estimate can be
            // expected, just one that is not negative.
            EXPECT_GE(predictor->GetCurrentBandwidth(), 0);
            predictor->SetCurrentBandwidth(predictor->GetAverageBandwidth());
            if (round % 10 == 0) predictor->Stop();
        });
    }
}

TEST(AbrThreads, Rules)
{
    for (const char* name : {"abrDynamic", "L2ALL"}) {
        dashengine::DashSettingMgr settings;
        const auto rule = CreateBitrateSwitcher(name, settings);
        Hammer([&](int round) {
            // Initialises the rule again while the other threads are in the middle of their calls.
            if (round % 50 == 0) rule->Init(LOW_SENSITIVITY);
            rule->SetSwitchParam(1, 128);
            rule->SetBitrateLimit({{500'000, 1, 1}, {1'000'000, 2, 1}}, {{round, 4'000'000}});
            uint32_t offset = 0;
            // The limits can change between these three calls, so each of them has to hold up
            // without the answer of the one before. The offset is local to the round, so the rule
            // is what the threads share.
            if (rule->HasBitrateLimit() && !rule->CheckBitrateLimit(1))
                rule->GetBitrateLimitOffset(1, &offset, &offset);
            rule->SetStartBitrate(rule->GetStartBitrate() + rule->GetIndexByStartBitrateLevel(4));
            rule->SetStartBitrateLevel(START_BITRATE_AVERAGE);
            if (rule->IfStartBitrateSet()) rule->ClearStartBitrate();
            rule->SetStreamInfos(kVideoLadder, StreamType::Video);
            rule->SetStreamInfos(kAudioLadder, StreamType::Audio);
            rule->SetStreamBitrate(64'000, StreamType::Audio);
            rule->SetPlaceHolderBitrate(1'000'000, StreamType::Video);
            // The bandwidth limit runs from 0 to 4'990'000, from below the lowest entry to above
            // the highest.
            const _VariantData limit{round * 10'000U, 1920, 1080};
            rule->DashSetVariantInfo(&limit);
            // Switching can be turned off in every seventh round and is turned on in the others.
            rule->SetEnableSwitch(!rule->GetEnableSwitch() || round % 7 != 0);
            rule->SetMaxSegDuration(2000);
            rule->SetInitBW(round);
            if (rule->NeedBitrateSelectionUpdate(round * 600)) rule->UpdateBitrateSelection(round * 600, 0, 1, false);
            rule->UpdataBufferDurationList(0, 1, false);
            rule->GetSatisfiedVideoStreamIndex(900'000, 9000, rule->GetMatchedVideoStreamIndex(500'000));
            rule->GetSatisfiedAudioStreamIndex(900'000, 9000);
            // There is no lower bound here, because the answer is kNoStreamIndex while another
            // thread has switching off.
            EXPECT_LE(rule->ProcessAdaptiveSeg(round % 4, 9000, round * 20'000, StreamType::Video), 3);
        });
    }
}

}  // namespace
