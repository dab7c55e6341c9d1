// The data handler with real MP4 processors behind it.
#include "presentation/Presentation.h"
#include "support/Mp4Builder.h"
#include "util/DashLinearBuffer.h"

namespace presentationtest {
namespace {

using namespace testsupport;
using Times = std::pair<uint64_t, uint64_t>;

class Processing : public PresentationTest, dashengine::IOutputSource {
protected:
    Processing() { m_output.Init(&m_playerSupport, this, &m_settings); }

    // Selects the type's next request, and processes `bytes` as its answer.
    int Fetch(StreamType type, const std::string& bytes)
    {
        Select(type);
        Dashcommon::ByteRing input(static_cast<unsigned>(bytes.size()) + 1);
        input.PushBack(bytes.data(), static_cast<unsigned>(bytes.size()));
        const int result = m_handler.DataHandleProcess(&m_segments[type], &input, m_output.GetOutputBuffer(type));
        Complete(type);
        return result;
    }

    void FetchFirstFragment(StreamType type, uint64_t decodeTimeMs)
    {
        Fetch(type, InitSegment(type == kVideo ? TrackSpec{} : TrackSpec{"soun", {AudioSampleEntry()}}));
        ASSERT_EQ(Fetch(type, Fragment({{"sample"}, decodeTimeMs})), kProcessSampleTableReady);
    }

    Times CommonTimesMs(bool periodStart)
    {
        Times timesNs;
        m_handler.getFragTime(&timesNs.first, &timesNs.second, periodStart);
        return {timesNs.first / 1'000'000, timesNs.second / 1'000'000};
    }

private:
    int StreamEnd(StreamType) override { return kProcessOk; }
    void RequestWake() override {}
};

TEST_F(Processing, TheCommonStartTimeComesFromTheStreamsThatHaveAFragment)
{
    Open(Static("", InPeriod("duration='PT9S'", Track(kVideo, "v") + Track(kAudio, "a", Numbered(3000)))), 4000);
    EXPECT_EQ(CommonTimesMs(true), Times(0, 0));
    FetchFirstFragment(kAudio, 13'000);
    EXPECT_EQ(CommonTimesMs(false), Times(13'000, 3000));
    FetchFirstFragment(kVideo, 14'000);
    EXPECT_EQ(CommonTimesMs(false), Times(14'000, 4000));
    EXPECT_EQ(CommonTimesMs(true), Times(13'000, 3000));

    m_handler.setFragTime(0, 0);
    EXPECT_EQ(m_handler.getStreamState(), Dashcommon::STREAM_STATE_SETFRAGTIME);
    EXPECT_EQ(m_handler.getStreamState(kText), Dashcommon::STREAM_STATE_INITIAL);
}

TEST_F(Processing, AFileWithoutRangesLearnsThemFromItsIndex)
{
    struct : dashengine::IDashBasicHelperEvent {
        void OnSubSegmentIndexLoaded(StreamType type) override { loaded.push_back(type); }
        void OnInbandEvent(Dashcommon::emsg_info_t*, const void*, uint64_t) override {}

        std::vector<StreamType> loaded;
    } download;
    m_handler.SetDashHelper(&download);
    Open(Static("", InPeriod("duration='PT2S'", Set(kVideo, Rep("v", 1, "<BaseURL>v</BaseURL>")))));

    const std::string init = InitSegment();
    const std::string head = init + Sidx(1000, {{10, 2000}});
    Fetch(kVideo, head);
    EXPECT_EQ(m_segments[kVideo].segmentType, dashengine::segment_type_t::IndexWithoutRange);
    EXPECT_THAT(download.loaded, testing::ElementsAre(kVideo));

    Play();
    EXPECT_EQ(Fetched(kVideo), "v@0-" + std::to_string(init.size() - 1) + " v@" + std::to_string(head.size()) + "-" +
                                   std::to_string(head.size() + 9));
}

}  // namespace
}  // namespace presentationtest
