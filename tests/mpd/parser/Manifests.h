// Short ways to write a manifest and to look into what it became.
#pragma once

#include <gmock/gmock.h>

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
