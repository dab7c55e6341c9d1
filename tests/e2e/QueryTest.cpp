// What the host can ask about a presentation, and what it gets when it asks too early or wrongly.
#include <sstream>

#include "e2e/harness/EndToEnd.h"

namespace e2e {
namespace {

using testing::Each;
using testing::ElementsAre;

// The value of a query that must succeed.
template <typename Value>
Value Ask(int (*query)(int, Value*), const Host& host)
{
    Value value{};
    EXPECT_EQ(query(host.Id(), &value), DASH_OK);
    return value;
}

template <typename... Fields>
std::string Line(const Fields&... fields)
{
    std::ostringstream line;
    ((line << ' ' << fields), ...);
    return line.str().substr(1);
}

std::string Describe(const _StreamAttributes& node)
{
    return Line(node.attrIndex, node.typeName, node.language, node.codecs, node.bandwidth, node.width, node.height,
                node.sampleRate, node.channels, node.adaptationSetId) +
           (node.audioDescription ? " described" : "") + (node.isCurrent ? " *" : "");
}

std::string Describe(const _StreamInfos& node)
{
    std::string text = Line(node.setIndex, node.typeName, node.language, node.adaptationSetId);
    for (uint32_t i = 0; i < node.roleCount; ++i) text += std::string(" ") + node.roles[i];
    for (uint32_t i = 0; i < node.repCount; ++i) {
        const _StreamInfosEntry& entry = node.entries[i];
        text += " [" + Line(entry.codecs, entry.bandwidth) + (entry.isCurrent ? " *]" : "]");
    }
    return text + (node.isCurrent ? " *" : "");
}

template <typename Node>
std::vector<std::string> AskList(int (*query)(int, Node**, int), const Host& host, DashStreamType type)
{
    Node* node = nullptr;
    EXPECT_EQ(query(host.Id(), &node, type), DASH_OK);
    std::vector<std::string> lines;
    for (; node; free(std::exchange(node, node->next))) lines.push_back(Describe(*node));
    return lines;
}

TEST_F(EndToEnd, TheManifestsFactsCanBeAskedFor)
{
    const Track audio = Synthetic{kAudio, "a", 32'000, 2, 2000}.Make();
    Presentation presentation{
        {Period{{{Video("v"), R"(maxPlayoutRate="2.5")"}, audio}, R"(id="say &quot;one&quot;")"}}};
    presentation.attributes = R"(minBufferTime="PT1.5S" availabilityStartTime="2030-01-01T00:00:00Z")";
    presentation.children = R"(<mrsUrl>http://example/a\b"&#10;</mrsUrl>)";
    ASSERT_EQ(host.Open(Publish(origin, presentation), 2500), DASH_OK);

    EXPECT_EQ(Ask(DashGetDuration, host), kClipMs);
    EXPECT_EQ(Ask(DashGetMediaPresentationDuration, host), kClipMs);
    EXPECT_EQ(Ask(DashGetIsLiveStream, host), 0u);
    EXPECT_EQ(Ask(DashGetIsValidLiveSegment, host), 1u);
    EXPECT_EQ(Ask(DashGetMaxSegmentDuration, host), 2000u);
    EXPECT_EQ(Ask(DashGetMaxPlayoutRate, host), 2.5);
    EXPECT_EQ(Ask(DashGetTimeShiftBufferDepth, host), -1);
    EXPECT_EQ(Ask(DashGetStartPosition, host), 0);
    EXPECT_EQ(Ask(DashGetTimeLineStartTime, host), 2000);
    EXPECT_EQ(int64_t{Ask(DashGetStartDate, host).availabilityStartTime}, 1'893'456'000'000);
    EXPECT_FALSE(Ask(DashIsSubtitleOnly, host));
    EXPECT_EQ(Ask(DashGetExSubtitlePath, host), nullptr);
    EXPECT_EQ(TakeText(Ask(DashGetMpdJsonInfo, host)),
              R"({"type":0,"minBufferTime":1500,"suggestpresentationDelay":-1,"availabilityStartTime":1893456000000,)"
              R"("minimumUpdatePeriod":-1,"timeShiftBufferDepth":-1,"mediaPresentationDuration":4000,"periodStart":0,)"
              R"("mrsUrl":"http://example/a\\b\"\u000a","periodId":"say \"one\""})");
}

TEST_F(EndToEnd, TheTracksCanBeListed)
{
    const std::string described = R"(<Accessibility schemeIdUri="urn:tva:metadata:cs:AudioPurposeCS:2007" value="1"/>
        <AudioChannelConfiguration schemeIdUri="urn:mpeg:dash:23003:3:audio_channel_configuration:2011" value="6"/>
        <Role schemeIdUri="urn:mpeg:dash:role:2011" value="commentary"/>)";
    const std::string sideLoaded =
        R"(<AdaptationSet lang="fi" mimeType="application/ttml+xml"><Representation id="t" bandwidth="1">
        <BaseURL>fi.ttml</BaseURL></Representation></AdaptationSet>)";
    const Track low = Video("low", 10'000);
    const Period period{{{std::vector{Video("high", 30'000), low, Video("middle", 20'000)}, R"(id="1")"},
                         {Audio("en"), R"(id="2" lang="en")"},
                         {Audio("de"), R"(id="3" lang="de")", described}},
                        "",
                        sideLoaded};
    Stall(low.InitPath());
    ASSERT_EQ(host.Open(Publish(origin, {{period}}) + "|BITRATES=10000~20000", 0, {kAudio, 0}), DASH_OK);

    bool video = false, audio = false, subtitles = true;
    EXPECT_EQ(DashGetStreamsInfo(host.Id(), &video, &audio, &subtitles), DASH_OK);
    EXPECT_EQ(std::tuple(video, audio, subtitles), std::tuple(true, true, false));
    EXPECT_THAT(
        AskList(DashGetStreamAttribute, host, kVideo),
        ElementsAre("0 VIDEO und avc1.42c00b 10000 160 96 0 0 0 *", "1 VIDEO und avc1.42c00b 20000 160 96 0 0 0"));
    EXPECT_THAT(AskList(DashGetStreamAttributeEx, host, kAudio),
                ElementsAre("0 AUDIO en mp4a.40.2 32000 0 0 48000 0 2 *",
                            "1 AUDIO de mp4a.40.2 32000 0 0 48000 6 3 described"));
    EXPECT_THAT(AskList(DashGetStreamAttributeAll, host, kVideo),
                ElementsAre("0 VIDEO und 1 [avc1.42 10000 *] [avc1.42 20000] [avc1.42 30000] *"));
    EXPECT_THAT(AskList(DashGetStreamAttributeAll, host, kAudio),
                ElementsAre("0 AUDIO en 2 [mp4a.40 32000 *] *", "1 AUDIO de 3 commentary [mp4a.40 32000]"));
    EXPECT_EQ(TakeText(Ask(DashGetExSubtitlePath, host)), origin.Url("/fi.ttml"));
}

struct SideLoadedRow {
    const char* name;
    std::string url;        // as the manifest names it
    std::string handedOut;  // the path on the origin, or empty for none
};

const SideLoadedRow kSideLoaded[] = {
    {"Relative", "sub/fi.ttml", "/sub/fi.ttml"},
    {"LocalFile", "file:///etc/passwd", ""},
    {"LocalFileInCapitals", "FILE:///etc/passwd", ""},
    {"DataUrl", "data:text/plain,WEBVTT", ""},
};

class SideLoadedSubtitle : public EndToEndTable<SideLoadedRow> {};
INSTANTIATE_TEST_SUITE_P(, SideLoadedSubtitle, testing::ValuesIn(kSideLoaded), RowName());

// The host opens the path it is given, so a remote manifest may name only what the host would fetch from the web.
TEST_P(SideLoadedSubtitle, IsHandedOutOnlyFromTheWeb)
{
    const SideLoadedRow& row = GetParam();
    const std::string sideLoaded = R"(<AdaptationSet lang="fi" mimeType="application/ttml+xml">
        <Representation id="t" bandwidth="1"><BaseURL>)" +
                                   row.url + "</BaseURL></Representation></AdaptationSet>";
    ASSERT_EQ(Open({{Period{{Video("v")}, "", sideLoaded}}}), DASH_OK);
    EXPECT_EQ(TakeText(Ask(DashGetExSubtitlePath, host)), row.handedOut.empty() ? "" : origin.Url(row.handedOut));
}

// A host that frees what it is given must not get back a pointer of its own.
template <typename Node>
void ExpectNothingListed(int (*query)(int, Node**, int), const Host& host, int type)
{
    Node own{};
    Node* list = &own;
    EXPECT_EQ(query(host.Id(), &list, type), DASH_OK) << type;
    EXPECT_EQ(list, nullptr) << type;
}

TEST_F(EndToEnd, OnlyVideoAudioAndTextHaveTracksToList)
{
    ASSERT_EQ(Open(OnePeriod({Video("v")})), DASH_OK);
    for (int type : {0, 1, 5, -1}) {
        ExpectNothingListed(DashGetStreamAttribute, host, type);
        ExpectNothingListed(DashGetStreamAttributeEx, host, type);
        ExpectNothingListed(DashGetStreamAttributeAll, host, type);
    }
}

TEST_F(EndToEnd, TheProgressOfDownloadingCanBeAskedFor)
{
    const Track video = Video("v");
    Stall(video.SegmentPath(3));
    ASSERT_EQ(Open(OnePeriod({video})), DASH_OK);
    ASSERT_TRUE(AwaitRequest(video.SegmentPath(3)));
    EXPECT_EQ(Ask(DashGetDownloadBufferDuration, host), 3000u);

    char buffered[32] = {};
    EXPECT_EQ(DashGetSetting(host.Id(), "streaming:engineBufferDurationMs", buffered), DASH_OK);
    EXPECT_NEAR(atoi(buffered), 3000, 500);

    char unknown[] = "0123456";
    EXPECT_EQ(DashGetSetting(host.Id(), "streaming:other", unknown), DASH_ERROR);
    EXPECT_STREQ(unknown, "empty56");
}

// Converts to whatever pointer a function takes.
struct AnyPointer {
    template <typename T>
    operator T*() const
    {
        return static_cast<T*>(address);
    }
    void* address;
};

// The answers of the queries that need a manifest.
std::vector<int> AskEverything(int id, AnyPointer out)
{
    return {DashGetDuration(id, out),
            DashGetIsLiveStream(id, out),
            DashGetMediaPresentationDuration(id, out),
            DashGetMaxSegmentDuration(id, out),
            DashGetMaxPlayoutRate(id, out),
            DashGetTimeShiftBufferDepth(id, out),
            DashGetMpdJsonInfo(id, out),
            DashGetTimeLineStartTime(id, out),
            DashGetLiveDuration(id, out, out),
            DashGetIsValidLiveSegment(id, out),
            DashGetAvailabilityStartTime(id, out),
            DashGetL1ServerTime(id, out),
            DashGetPrftInfo(id, out),
            DashGetStreamsInfo(id, out, out, out),
            DashIsSubtitleOnly(id, out),
            DashGetStreamAttribute(id, out, kVideo),
            DashGetStreamAttributeEx(id, out, kVideo),
            DashGetStreamAttributeAll(id, out, kVideo),
            DashGetExSubtitlePath(id, out),
            DashGetAvailableBitrates(id, out, 1, out),
            DashGetCurrentBitrate(id, out),
            DashGetCurrentBandwidth(id, out),
            DashGetNumAudioTrack(id, out),
            DashSetVariantInfo(id, out)};
}

TEST_F(EndToEnd, BeforeAnOpenAndForAnUnknownIdNothingIsAnswered)
{
    constexpr int kUnknownId = -7;
    std::array<uint64_t, 4> untouched{};
    for (int id : {host.Id(), kUnknownId}) {
        EXPECT_THAT(AskEverything(id, {untouched.data()}), Each(DASH_ERROR)) << id;
        EXPECT_EQ(DashStreamSeek(id, 0, 1, 0, -1, -1), DASH_ERROR) << id;
    }
    EXPECT_THAT(untouched, Each(0u));
    EXPECT_EQ(DashStreamClose(kUnknownId), DASH_ERROR);
    EXPECT_FALSE(host.Pull(kVideo));
    EXPECT_EQ(host.Result(kVideo), DASH_OK);
}

TEST_F(EndToEnd, NullPointersAreRefusedAndDisturbNothing)
{
    const Track video = Video("v");
    ASSERT_EQ(Open(OnePeriod({video})), DASH_OK);
    const int id = host.Id();
    char buffer[32] = {};
    unsigned size = 0;
    int type = kVideo;
    EXPECT_THAT(AskEverything(id, {nullptr}), Each(DASH_ERROR));
    EXPECT_THAT((std::vector{DashStreamOpen(id, nullptr, 0, 1, 0, -1, -1, 0),
                             DashStreamGetData(id, nullptr, 1, &size, &type, 0),
                             DashStreamGetData(id, buffer, 1, nullptr, &type, 0),
                             DashStreamGetData(id, buffer, 1, &size, nullptr, 0),
                             DashStreamGetData(id, buffer, 1, &size, &type, 1),
                             DashGetStartPosition(id, nullptr),
                             DashGetDownloadBufferDuration(id, nullptr),
                             DashGetSyncUTCTime(id, nullptr),
                             DashSetPreferredLanguage(id, nullptr),
                             DashSetPreferredSubtitleMainLanguage(id, nullptr),
                             DashSetPreferredSubtitleSubLanguage(id, nullptr),
                             DashSetAudioSupportedCodec(id, nullptr),
                             DashSetVideoSupportedCodec(id, nullptr, 1, 1),
                             DashSetCertificatePath(id, nullptr),
                             DashSetCertificateInfo(id, nullptr),
                             DashSetAppId(id, nullptr),
                             DashUpdateSetting(id, nullptr),
                             DashGetSetting(id, nullptr, buffer),
                             DashGetSetting(id, "", nullptr),
                             DashStreamChange(id, nullptr, 0),
                             DashExecute(id, nullptr, nullptr, nullptr),
                             DashSetDRMProperty(id, 0, nullptr)}),
                Each(DASH_ERROR));
    EXPECT_EQ(DashGetStartDate(id, nullptr), 1);
    EXPECT_TRUE(Delivers(host, {video}));
}

}  // namespace
}  // namespace e2e
