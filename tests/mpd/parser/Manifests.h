// Short ways to write a manifest and to look into what it became.
#pragma once

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "mpd/parser/MpdParser.h"

inline const std::string kMpdUrl = "http://origin.test/show/manifest.mpd";
inline const std::string kRepresentation = "<Representation bandwidth='1'/>";
inline const std::string kSet = "<AdaptationSet>" + kRepresentation + "</AdaptationSet>";

inline std::string InPeriod(const std::string& content)
{
    return "<MPD><Period duration='PT10S'>" + content + "</Period></MPD>";
}

inline std::string InSet(const std::string& content)
{
    return InPeriod("<AdaptationSet>" + content + "</AdaptationSet>");
}

inline bool Parses(const std::string& text)
{
    MpdContainer mpd;
    return mpdparser::mpdparser_parse_mpdstr(mpd, kMpdUrl, text);
}

// Whatever a manifest of a megabyte or less asks for, its parse stays within this memory. Its speed is the
// benchmark's to judge; the time here only catches a parse that runs away, with room for a loaded or emulated machine.
inline constexpr long kParseMemoryKb = 256 * 1024;
inline constexpr int64_t kRunawayParseMs = 60000;

// In a process of its own, so that the parse's peak memory is measured alone. The sanitizers keep memory of their own,
// so in their builds the parse runs here and is not measured.
inline bool RefusedWithinBudget(const std::string& text)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return !Parses(text);
#else
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) _exit(Parses(text) ? 1 : 0);
    int status = 0;
    rusage usage{};
    EXPECT_EQ(wait4(child, &status, 0, &usage), child);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), kRunawayParseMs)
        << text.substr(0, 100);
    EXPECT_LT(usage.ru_maxrss, kParseMemoryKb) << text.substr(0, 100);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

// A manifest that must parse.
struct Parsed : MpdContainer {
    explicit Parsed(const std::string& text, dashengine::CDashCodecInfo* codecInfo = nullptr)
    {
        m_codecInfo = codecInfo;
        if (!mpdparser::mpdparser_parse_mpdstr(*this, kMpdUrl, text))
            throw std::runtime_error("refused: " + text.substr(0, 1000));
    }

    Period& FirstPeriod() const { return *m_periods.at(0); }
    AdaptationSet& Set(size_t index = 0) const { return *FirstPeriod().m_adaptationSets.at(index); }
    Representation& Rep(size_t index = 0) const { return *Set().m_representations.at(index); }
    SegmentTemplate& Template(size_t index = 0) const
    {
        return dynamic_cast<SegmentTemplateRepresentation&>(Rep(index)).m_segmentTemplate;
    }
};
