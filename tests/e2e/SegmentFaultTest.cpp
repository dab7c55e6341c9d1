// Origins that fail while playing: either every sample still comes out once, or the host gets an error code.
#include <sys/resource.h>

#include "e2e/harness/EndToEnd.h"

namespace e2e {
namespace {

using testing::ElementsAreArray;
using Fault = std::function<void(Response&)>;

Fault Status(int status)
{
    return [status](Response& response) {
        response.status = status;
        response.SetBody("<html>Sorry</html>");
    };
}

Fault Body(const std::string& bytes)
{
    return [bytes](Response& response) { response.SetBody(bytes); };
}

Fault Truncated(size_t size)
{
    return [size](Response& response) { response.SetBody(response.body->substr(0, size)); };
}

Fault TruncatedBefore(const char* box)
{
    return [box](Response& response) { Truncated(testsupport::FindBoxes(*response.body, box).at(0).offset)(response); };
}

// The segment, and then padding without end.
void Endless(Response& response)
{
    response.produce = [segment = response.body](testsupport::BodyWriter& body) {
        const std::string padding = testsupport::U32(1 << 20) + "free" + std::string((1 << 20) - 8, '\0');
        if (!body.Write(*segment)) return;
        while (body.Write(padding)) continue;
    };
}

// The segment, more than the host's buffers hold, and then padding that trickles for far longer than the time-out.
void FullThenTrickling(Response& response)
{
    response.produce = [segment = response.body](testsupport::BodyWriter& body) {
        const std::string padding = testsupport::Box("free", testsupport::Zeros((64 << 10) - 8));
        const std::string trickle = testsupport::Box("free", testsupport::Zeros(400 - 8));
        if (!body.Write(*segment)) return;
        for (int i = 0; i < 48; ++i)
            if (!body.Write(padding)) return;
        for (int i = 0; i < 250; ++i)  // 4000 B/s for 25 s
            if (!body.Write(trickle) || !body.Sleep(std::chrono::milliseconds(100))) return;
    };
}

// Overwrites the first box at `path`, from `at` bytes into it.
Fault Patched(const char* path, size_t at, const std::string& bytes)
{
    return [path, at, bytes](Response& response) {
        std::string body = *response.body;
        body.replace(testsupport::FindBoxes(body, path).at(0).offset + at, bytes.size(), bytes);
        response.SetBody(body);
    };
}

void Cut(Response& response)
{
    response.cutAfter = 3000;
}

void HangUp(Response& response)
{
    response.hangUp = true;
}

void IgnoreRange(Response& response)
{
    response.ignoreRange = true;
}

void CutAndIgnoreRange(Response& response)
{
    IgnoreRange(response);
    response.cutAfter = 2000;
}

class FaultyOrigin : public EndToEnd {
protected:
    std::vector<std::string> Ranges(const std::string& path) const
    {
        std::vector<std::string> ranges;
        for (const Request& request : origin.Requests(path)) ranges.push_back(request.range);
        return ranges;
    }

    // The streams of a failed playback hold only what the source begins with.
    void ExpectUndamaged() const
    {
        for (const Track& track : {video, audio})
            EXPECT_TRUE(IsPrefixOf(host.SamplesOf(track.type), track.SamplesOf()));
    }

    Track video = Video("v");
    Track audio = Audio("a");
};

struct PassingRow {
    const char* name;
    std::vector<Fault> attempts;
    std::vector<std::string> ranges = {};  // not checked when empty
};

const PassingRow kPassingFaults[] = {
    {"NotFound", {Status(404)}},
    {"BadGateway", {Status(502)}},
    {"Unavailable", {Status(503), Status(500)}},
    {"NoAnswer", {HangUp, HangUp}},
    {"CutTwice", {Cut, Cut}, {"", "3000-", "6000-"}},
    {"CutWithoutALength", {[](Response& response) { Cut(response), response.chunked = true; }}, {"", "3000-"}},
    {"CutThenRefused", {Cut, Status(503)}},
    {"CutThenRangeIgnored", {Cut, IgnoreRange}, {"", "3000-"}},
    {"CutThenRangeIgnoredAndCutEarlier", {Cut, CutAndIgnoreRange}, {"", "3000-", "3000-"}},
};

class PassingFault : public FaultyOrigin, public testing::WithParamInterface<PassingRow> {};
INSTANTIATE_TEST_SUITE_P(, PassingFault, testing::ValuesIn(kPassingFaults), RowName());

TEST_P(PassingFault, IsRetriedWithoutLossOrRepetition)
{
    const std::string path = video.SegmentPath(1);
    origin.SetHook([path, attempts = GetParam().attempts](const Request& request, Response& response) {
        const auto index = static_cast<size_t>(request.attempt - 1);
        if (request.path == path && index < attempts.size()) attempts[index](response);
    });
    ASSERT_EQ(Open(OnePeriod({video, audio})), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video, audio}));
    if (!GetParam().ranges.empty()) {
        EXPECT_THAT(Ranges(path), ElementsAreArray(GetParam().ranges));
    }
}

TEST_F(FaultyOrigin, ATransferThatFallsSilentTimesOutAndIsResumed)
{
    host.Set("maxConnectionTimeout", 2);
    OnFirstRequest(video.SegmentPath(1), [](Response& response) { response.stallAfter = 3000; });
    ASSERT_EQ(Open(OnePeriod({video, audio})), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video, audio}));
}

// The time-out counts only the time in which the transfer could move: once the flood has filled the buffers and they
// held the transfer, the slow rest of the body does not run on.
TEST_F(FaultyOrigin, ASlowSegmentTimesOutAlsoAfterTheBufferHeldIt)
{
    host.Set("maxConnectionTimeout", 2);
    host.Set("MaxDownloadRetryCount", 1);
    OnRequest(video.SegmentPath(1), FullThenTrickling);
    ASSERT_EQ(Open(OnePeriod({video})), DASH_OK);
    ASSERT_TRUE(AwaitRequest(video.SegmentPath(1)));
    EXPECT_EQ(host.PullToEnd(), DASH_ERROR_TRANSFER);
}

TEST_F(FaultyOrigin, RangesOfOneFileSurviveCutsAndAnOriginThatIgnoresThem)
{
    video.addressing = Addressing::Indexed;
    audio.addressing = Addressing::ListOfRanges;
    origin.SetHook([](const Request& request, Response& response) {
        response.ignoreRange = request.attempt != 4;
        if (request.attempt == 4) Cut(response);
    });
    ASSERT_EQ(Open(OnePeriod({video, audio})), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video, audio}));
}

struct LastingRow {
    const char* name;
    const char* path;
    Fault fault;
    int result;
};

const LastingRow kLastingFaults[] = {
    {"NotFound", "/v/2.m4s", Status(404), DASH_ERROR_HTTP_404},
    {"ServerError", "/a/2.m4s", Status(500), DASH_ERROR_RETRIES_SPENT},
    {"Unauthorised", "/v/2.m4s", Status(401), DASH_ERROR_TRANSPORT},
    {"NoAnswer", "/v/2.m4s", HangUp, DASH_ERROR_TRANSFER},
    {"AlwaysCut", "/v/2.m4s", CutAndIgnoreRange, DASH_ERROR_RETRIES_SPENT},
    {"WithoutEnd", "/v/2.m4s", Endless, DASH_ERROR_RETRIES_SPENT},
    {"InitialisationNotFound", "/a/init.mp4", Status(404), DASH_ERROR_HTTP_404},
    {"InvalidBox", "/v/2.m4s", Body(testsupport::U32(3) + "moof" + std::string(100, 'x')), DASH_ERROR_TRANSPORT},
    {"EmptySegment", "/v/2.m4s", Body(""), DASH_ERROR_TRANSPORT},
    {"SegmentEndsBeforeItsSamples", "/v/2.m4s", TruncatedBefore("mdat"), DASH_ERROR_TRANSPORT},
    {"WebPageForASegment", "/v/2.m4s", Body("<!DOCTYPE html><html>Please sign in</html>"), DASH_ERROR_TRANSPORT},
    {"WebPageForTheInitialisation", "/v/init.mp4", Body("<html>Please sign in</html>"), DASH_ERROR_TRANSPORT},
    {"SegmentEndsInsideItsHeader", "/a/2.m4s", Truncated(60), DASH_ERROR_TRANSPORT},
    {"SegmentEndsInsideItsSamples", "/v/2.m4s", Truncated(5000), DASH_ERROR_TRANSPORT},
    {"LastSegmentEndsInsideItsSamples", "/v/4.m4s", Truncated(5000), DASH_ERROR_TRANSPORT},
    // Boxes that declare more than they hold.
    {"TrakSmallerThanItsHeader", "/v/init.mp4", Patched("moov/trak", 0, testsupport::U32(4)), DASH_ERROR_TRANSPORT},
    {"StsdCountBeyondItsEntries", "/a/init.mp4", Patched("moov/trak/mdia/minf/stbl/stsd", 12, testsupport::U32(2)),
     DASH_ERROR_TRANSPORT},
    {"TrafSmallerThanItsHeader", "/v/2.m4s", Patched("moof/traf", 0, testsupport::U32(4)), DASH_ERROR_TRANSPORT},
    {"TrunCountBeyondItsBox", "/a/2.m4s", Patched("moof/traf/trun", 12, testsupport::U32(1 << 20)),
     DASH_ERROR_TRANSPORT},
    {"SaizCountBeyondItsBox", "/v/2.m4s",
     Patched("moof/traf/tfdt", 4, "saiz" + testsupport::Zeros(5) + testsupport::U32(100)), DASH_ERROR_TRANSPORT},
    {"SencCountBeyondItsBox", "/v/2.m4s",
     Patched("moof/traf/tfdt", 4, "senc" + testsupport::U32(2) + testsupport::U32(100)), DASH_ERROR_TRANSPORT},
    {"MediaSegmentWithoutMoof", "/a/2.m4s", Patched("moof", 4, "free"), DASH_ERROR_TRANSPORT},
};

class LastingFault : public FaultyOrigin, public testing::WithParamInterface<LastingRow> {};
INSTANTIATE_TEST_SUITE_P(, LastingFault, testing::ValuesIn(kLastingFaults), RowName());

TEST_P(LastingFault, GivesAnErrorThatStandsUntilASeek)
{
    const LastingRow& row = GetParam();
    host.Set("MaxDownloadRetryCount", 2);
    OnRequest(row.path, row.fault);
    ASSERT_EQ(Open(OnePeriod({video, audio})), DASH_OK);
    ASSERT_EQ(host.PullToEnd(), row.result);
    ExpectUndamaged();
    for (DashStreamType type : {kVideo, kAudio}) {
        EXPECT_FALSE(host.Pull(type));
        EXPECT_EQ(host.Result(type), row.result);
    }

    origin.SetHook({});
    ASSERT_EQ(host.Seek(1000), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video, audio}, 1));
}

// Whole boxes that say what cannot be: samples outside the segment's 'mdat', a fragment without the stream's track,
// initialisation of another kind of track.
struct DamagedRow {
    const char* name;
    const char* path;
    Fault fault;
    const char* damagedBox;
};

const DamagedRow kDamaged[] = {
    {"SamplesBeforeTheirMoof", "/v/3.m4s", Patched("moof/traf/trun", 16, testsupport::U32(0xFFFFF000)), "moof"},
    {"SampleBeyondTheMdat", "/v/3.m4s", Patched("moof/traf/trun", 20, testsupport::U32(0x7FFFFFFF)), "moof"},
    {"MoofWithoutTheStreamsTrack", "/v/3.m4s", Patched("moof/traf", 4, "free"), "moof"},
    {"InitialisationOfAnotherKind", "/v/init.mp4", Body(Synthetic{kAudio, "a"}.Init()), "moov"},
};

class DamagedFragment : public FaultyOrigin, public testing::WithParamInterface<DamagedRow> {
protected:
    // As the origin serves it.
    std::string DamagedBox() const
    {
        const DamagedRow& row = GetParam();
        Response response;
        for (size_t i = 0; i < video.media.segments.size(); ++i)
            if (video.SegmentPath(i) == row.path) response.SetBody(video.media.segments[i]);
        if (video.InitPath() == row.path) response.SetBody(video.media.init);
        row.fault(response);
        return testsupport::FindBoxes(*response.body, row.damagedBox).at(0).bytes;
    }
};
INSTANTIATE_TEST_SUITE_P(, DamagedFragment, testing::ValuesIn(kDamaged), RowName());

TEST_P(DamagedFragment, IsAnErrorAndNoneOfItIsHandedOut)
{
    OnRequest(GetParam().path, GetParam().fault);
    ASSERT_EQ(Open(OnePeriod({video, audio})), DASH_OK);
    EXPECT_EQ(host.PullToEnd(), DASH_ERROR_TRANSPORT);
    ExpectUndamaged();
    EXPECT_EQ(host.Bytes(kVideo).find(DamagedBox()), std::string::npos);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Every record that a box's contents make counts against one bound, or a few megabytes of tiny boxes would take
// hundreds. The sanitizers keep memory of their own, so in their builds the peak is not measured.
TEST_F(FaultyOrigin, AMoofOfManyEmptyTrafsIsAnErrorWithinABoundedPeak)
{
    constexpr size_t kMoofBytes = 15 << 20;
    constexpr long kPeakGrowthKb = 96 << 10;
    const auto peakKb = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    OnRequest(video.SegmentPath(2), [](Response& response) {
        std::string body = *response.body;
        const testsupport::Mp4Box moof = testsupport::FindBoxes(body, "moof").at(0);
        std::string trafs;
        trafs.reserve(kMoofBytes);
        while (trafs.size() < kMoofBytes) trafs += testsupport::Box("traf");
        body.replace(moof.offset, moof.bytes.size(), testsupport::Box("moof", moof.Payload() + trafs));
        response.SetBody(body);
    });
    const long before = peakKb();
    ASSERT_EQ(Open(OnePeriod({video, audio})), DASH_OK);
    EXPECT_EQ(host.PullToEnd(), DASH_ERROR_TRANSPORT);
    ExpectUndamaged();
    if (!kSanitized) {
        EXPECT_LT(peakKb() - before, kPeakGrowthKb);
    }
}

// With the response headers of every transfer captured, or only those of the repeated request.
class DebugText : public FaultyOrigin, public testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(, DebugText, testing::Bool(),
                         [](const auto& row) { return row.param ? "CapturingAll" : "CapturingOnDemand"; });

TEST_P(DebugText, TellsTheHostOfTheFailedRequestButNotTheURLsPassword)
{
    host.Set("MaxDownloadRetryCount", 1);
    DashUpdateSetting(host.Id(), GetParam() ? R"({"debug":{"curl_debug":true}})" : "{}");
    OnRequest(video.SegmentPath(1), Status(403));
    std::string url = Publish(origin, OnePeriod({video, audio}));
    ASSERT_EQ(host.Open(url.insert(url.find("//") + 2, "alice:S3cret-pw@")), DASH_OK);
    EXPECT_NE(host.PullToEnd(), DASH_END_OF_STREAM);

    ASSERT_TRUE(WaitUntil([&] { return !host.Events(DASH_EVENT_HTTP_DEBUG_INFO).empty(); }));
    host.Close();

    // One failure, one debug request: the failed attempt and its repetition.
    EXPECT_EQ(origin.Requests(video.SegmentPath(1)).size(), 2u);
    const std::vector<HostEvent> debug = host.Events(DASH_EVENT_HTTP_DEBUG_INFO);
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_THAT(debug[0].bytes, testing::AllOf(testing::HasSubstr("GET http://alice:***@127.0.0.1:"),
                                               testing::HasSubstr(video.SegmentPath(1) + " HTTP/1.1"),
                                               testing::Not(testing::HasSubstr("S3cret-pw")),
                                               testing::EndsWith("`httpStatus error [403]")));
}

// Such a segment's URL is the manifest's fault, whether it has none or one that the engine does not fetch.
TEST_F(FaultyOrigin, ASegmentWhoseRequestCannotBeginFailsTheManifest)
{
    host.Set("MaxDownloadRetryCount", 2);
    ServeTrack(origin, video);
    for (const char* url : {"http://[no/$Number$", "file:///etc/passwd?$Number$", "ftp://127.0.0.1/$Number$"}) {
        std::string manifest = Xml(OnePeriod({video}));
        const std::string media = "$RepresentationID$/$Number$.m4s";
        manifest.replace(manifest.find(media), media.size(), url);
        origin.Serve(kManifestPath, manifest);
        ASSERT_EQ(host.Open(origin.Url(kManifestPath)), DASH_OK) << url;
        EXPECT_EQ(host.PullToEnd(), DASH_ERROR_MPD_PARSE) << url;
    }
}

TEST_F(FaultyOrigin, SubtitlesThatNobodyReadsDoNotGrowWithoutEnd)
{
    const Track subtitles = Subtitles("s");
    host.Set("maxConnectionTimeout", 120);
    host.Set("MaxDownloadRetryCount", 1);
    constexpr uint32_t kTooLarge = 40 << 20;
    OnRequest(subtitles.SegmentPath(1), Body(testsupport::Box("mdat", testsupport::Zeros(kTooLarge))));
    ASSERT_EQ(Open(OnePeriod({subtitles})), DASH_OK);
    EXPECT_TRUE(WaitUntil([&] { return !host.Pull(kSubtitle, 1) && host.Result(kSubtitle) != DASH_OK; }));
    EXPECT_NE(host.Result(kSubtitle), DASH_END_OF_STREAM);
}

TEST_F(FaultyOrigin, AnExceptionOnTheEnginesThreadIsAnErrorNotAStall)
{
    Host thrower([](const HostEvent& event) {
        if (event.code == DASH_EVENT_EVENTSTREAM_INFO) throw std::runtime_error("from the host's callback");
    });
    const Period period{{video, audio}, "", R"(<EventStream schemeIdUri="urn:example"/>)"};
    ASSERT_EQ(thrower.Open(Publish(origin, {{period}})), DASH_OK);
    EXPECT_EQ(thrower.PullToEnd(), DASH_ERROR_TRANSPORT);
}

class TwoBaseUrls : public FaultyOrigin {
protected:
    // The second is a folder of the same origin.
    int OpenWithBackup(const std::string& backupAttributes)
    {
        Presentation presentation = OnePeriod({video, audio});
        presentation.children = R"(<BaseURL dvb:priority="1" dvb:weight="1" serviceLocation="main">)" +
                                origin.Url("/") + "</BaseURL><BaseURL " + backupAttributes + ">" +
                                origin.Url("/backup/") + "</BaseURL>";
        for (const Track& track : {video, audio}) ServeTrack(origin, track, "/backup");
        return Open(presentation);
    }
};

TEST_F(TwoBaseUrls, ACutSegmentIsFinishedFromTheBackupWhichThenStaysInUse)
{
    OnRequest(video.SegmentPath(1), Cut);
    ASSERT_EQ(OpenWithBackup(R"(dvb:priority="2" dvb:weight="1" serviceLocation="backup")"), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video, audio}));
    EXPECT_THAT(Ranges("/backup" + video.SegmentPath(1)), testing::ElementsAre("3000-"));
    EXPECT_FALSE(WasRequested(video.SegmentPath(2)));
    EXPECT_FALSE(WasRequested(audio.SegmentPath(3)));
}

TEST_F(TwoBaseUrls, AnIndexedFileFailsOverToo)
{
    video.addressing = Addressing::Indexed;
    origin.SetHook([path = video.InitPath()](const Request& request, Response& response) {
        if (request.path == path && request.attempt > 3) response.status = 503;
    });
    host.Set("MaxDownloadRetryCount", 3);
    ASSERT_EQ(OpenWithBackup(R"(dvb:priority="2" dvb:weight="1" serviceLocation="backup")"), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video, audio}));
}

TEST_F(TwoBaseUrls, TheSameUrlIsRetriedWhenBlacklistingWouldLeaveNone)
{
    OnFirstRequest(video.SegmentPath(1), Status(503));
    ASSERT_EQ(OpenWithBackup(R"(dvb:priority="2" dvb:weight="1" serviceLocation="main")"), DASH_OK);
    EXPECT_TRUE(Delivers(host, {video, audio}));
    EXPECT_FALSE(WasRequested("/backup" + video.SegmentPath(1)));
}

TEST_F(TwoBaseUrls, NotFoundIsFinalWhenBlacklistingWouldLeaveNone)
{
    OnFirstRequest(video.SegmentPath(1), Status(404));
    ASSERT_EQ(OpenWithBackup(R"(dvb:priority="2" dvb:weight="1" serviceLocation="main")"), DASH_OK);
    EXPECT_EQ(host.PullToEnd(), DASH_ERROR_HTTP_404);
    ExpectUndamaged();
}

}  // namespace
}  // namespace e2e
