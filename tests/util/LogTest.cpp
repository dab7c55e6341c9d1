/*
 * Checks what the logging code emits and, just as much, what it holds back: lines repeated by idle
 * passes, arguments of a silent log, and secrets. Log lines are observed through a process-wide
 * listener, which each test that sets it removes again before its captured locals go away. The
 * trace tests run in a temporary working folder, because trace files are named relative to it, and
 * a fake clock fixes both time stamps and file names.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dashengine/DashApi.h"
#include "support/Platform.h"
#include "util/DashLog.h"

namespace {

using namespace testsupport;

constexpr int64_t kNewYearsEveMs = 1672495389045;  // 2022-12-31 14:03:09.045

TEST(Log, ALineCarriesItsPlaceAndTime)
{
    FakeClock clock(kNewYearsEveMs);
    dashplatform::standins::LogLine seen;
    dashplatform::standins::SetLogListener([&](const auto& line) { seen = line; });
    // The expected text names the line of the macro, so the DASH_LOG call has to stay directly
    // below.
    const int lineNumber = __LINE__ + 1;
    DASH_LOG("%s %" PRId64, "value", INT64_MAX);
    dashplatform::standins::SetLogListener({});

    EXPECT_EQ(seen.bufferId, 2);
    EXPECT_EQ(seen.priority, 6);
    EXPECT_EQ(seen.tag, "MMSTREAMING");
    EXPECT_EQ(seen.text,
              "LogTest.cpp: TestBody(" + std::to_string(lineNumber) + ") > [T14:03:09:045]  value 9223372036854775807");
}

TEST(Log, APassThatChangesNothingRepeatsNoLine)
{
    struct Pass {
        bool changed;
        std::vector<std::string> logs;
        std::vector<std::string> shown;
    };
    // After the first idle pass, a and b are known, so the third pass shows only c and the fourth
    // nothing. The fifth changes something: its line appears although it is known, and the memory
    // is cleared, so the sixth shows it again.
    const Pass passes[] = {
        {true, {"a", "b"}, {"a", "b"}},
        {false, {"a", "b"}, {"a", "b"}},  // the first that changes nothing
        {false, {"a", "b", "c"}, {"c"}},
        {false, {"c", "a"}, {}},
        {true, {"a"}, {"a"}},   // held until it is known to have changed something
        {false, {"a"}, {"a"}},  // a new run
    };
    std::vector<std::string> shown;
    // Keeps only the last word, so "line a" is compared as "a" without its place and time.
    dashplatform::standins::SetLogListener(
        [&](const auto& line) { shown.push_back(line.text.substr(line.text.rfind(' ') + 1)); });
    Dashcommon::QuietPassLog log;
    for (const Pass& pass : passes) {
        shown.clear();
        log.Begin();
        for (const std::string& text : pass.logs) DASH_LOG("line %s", text.c_str());
        // Read the result only after this call, since it decides what happens to the lines that
        // were held.
        log.End(pass.changed);
        EXPECT_EQ(shown, pass.shown);
    }
    dashplatform::standins::SetLogListener({});
}

TEST(Log, AQuietRunRemembersABoundedNumberOfLines)
{
    // A line whose text changes at every pass is new each time; the run must not keep them all while it idles.
    size_t shown = 0;
    dashplatform::standins::SetLogListener([&](const auto&) { ++shown; });
    Dashcommon::QuietPassLog log;
    // Runs one idle pass and answers how many lines it let through.
    const auto pass = [&](int value) {
        shown = 0;
        log.Begin();
        DASH_LOG("count %d", value);
        log.End(false);
        return shown;
    };
    for (int value = 0; value < 5000; ++value) pass(value);
    // "count 0" was shown by the first of the 5000 passes. Seeing it again proves that it was
    // dropped from memory, and the pass right after finds it remembered.
    EXPECT_EQ(pass(0), 1u) << "the first lines of a long run are forgotten";
    EXPECT_EQ(pass(0), 0u);
    dashplatform::standins::SetLogListener({});
}

TEST(Log, ASilentLogEvaluatesNoArgument)
{
    if (std::getenv(dashplatform::standins::kLogVariable)) GTEST_SKIP() << "the log is switched on";
    int evaluations = 0;
    // The macro must test whether anyone listens before it touches its arguments, so callers
    // cannot rely on their side effects.
    DASH_LOG("%d", ++evaluations);
    EXPECT_EQ(evaluations, 0);
}

TEST(Log, SecretsAreMasked)
{
    // Braced values are masked up to the closing brace, or to the end if there is none. A password
    // may itself contain @, as in "p@ss:w", and the user name stays readable. Cookie headers are
    // found in any case and masked to the end of their line. An @ without a password before it
    // changes nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/a.mpd|COOKIE={a=1|b=2}|DRM_INFO={key}|COOKIE={c}|FASTSTART",
         "http://h/a.mpd|COOKIE={***}|DRM_INFO={***}|COOKIE={***}|FASTSTART"},
        {"http://h/a.mpd|COOKIE={never closed", "http://h/a.mpd|COOKIE={***"},
        {"https://me:p@ss:w@h:8080/a?u=ftp://you:pw@g", "https://me:***@h:8080/a?u=ftp://you:***@g"},
        {"http://h/a.mpd|PROXY=me:pw@proxy:3128|UPTIMER=1", "http://h/a.mpd|PROXY=me:***@proxy:3128|UPTIMER=1"},
        {"Cookie: a=1; b=2\r\nProxy info me:pw@proxy\r\n`set-cookie:c=3\r\nAge: 1\r\n",
         "Cookie: ***\r\nProxy info me:***@proxy\r\n`set-cookie:***\r\nAge: 1\r\n"},
        {"http://me@h:80/video@2x/1.m4s", "http://me@h:80/video@2x/1.m4s"},
        {"", ""},
    };
    for (const auto& [text, masked] : cases) EXPECT_EQ(Dashcommon::MaskSecrets(text), masked);
}

class Trace : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::current_path(m_folder.Path());
        testing::internal::CaptureStderr();
    }
    // Leaves the temporary folder before m_folder is destroyed.
    void TearDown() override { std::filesystem::current_path(m_previousFolder); }

    // Initialised before SetUp changes the folder, so it holds the one to return to.
    const std::filesystem::path m_previousFolder = std::filesystem::current_path();
    TempDir m_folder;
    FakeClock m_clock{kNewYearsEveMs};
};

TEST_F(Trace, LinesGoToStandardErrorAndToTheDaysFile)
{
    HBBTV_RTRACE_Write("n=%d", 7);
    // An empty text writes nothing, not even the prefix.
    HBBTV_RTRACE_Write("%s", "");
    // The text is cut to 2026 characters, but the line still gets its line break.
    HBBTV_RTRACE_Write("%s", std::string(3000, 'x').c_str());
    // Moves on to January 1, so the next write goes to a new file.
    m_clock.Advance(24 * 3600 * 1000);
    // Writes the first 2 bytes as they are, with no prefix or line break; with false they reach
    // the file but not standard error.
    HBBTV_RTRACE_WriteImpl(2, "abc", false);

    const std::string lines = "#HASDBG [14:03:09.045] n=7\n#HASDBG [14:03:09.045] " + std::string(2026, 'x') + "\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), lines);
    EXPECT_EQ(ReadFile("engine1231.log"), lines);
    EXPECT_EQ(ReadFile("engine0101.log"), "ab");
}

TEST_F(Trace, AFileThatCannotBeOpenedIsReported)
{
    // A folder with the name of the day's file makes opening fail. The line itself must still
    // reach standard error, ahead of the report.
    std::filesystem::create_directory("engine1231.log");
    HBBTV_RTRACE_Write("text");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "#HASDBG [14:03:09.045] text\nDLOGWriteImpl : open fail\n");
}

}  // namespace
