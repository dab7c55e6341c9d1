// Small manifests for the model's tests, read by the real parser.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "mpd/model/MpdContainer.h"
#include "mpd/parser/MpdParser.h"

namespace manifests {

// Load and Parse place the manifest in this directory, so relative URLs resolve below it.
inline const std::string kOrigin = "http://origin.test/show/";
inline const std::string kLive = "type='dynamic'";
inline const std::string kVideo = "mimeType='video/mp4'";
inline const std::string kAudio = "mimeType='audio/mp4'";
// Without a timescale the unit is one second, so segments last 2 s. Without a timeline they have
// no end unless the Period has one.
inline const std::string kNumbered = "<SegmentTemplate media='$Number$' duration='2'/>";

inline std::string Element(const std::string& name, const std::string& attributes, const std::string& children)
{
    return "<" + name + " " + attributes + ">" + children + "</" + name + ">";
}

inline std::string RepXml(const std::string& id, const std::string& children = kNumbered,
                          const std::string& attributes = "bandwidth='1000'")
{
    return Element("Representation", "id='" + id + "' " + attributes, children);
}

inline std::string SetXml(const std::string& attributes = kVideo, const std::string& children = RepXml("v"))
{
    return Element("AdaptationSet", attributes, children);
}

inline std::string PeriodXml(const std::string& attributes, const std::string& children = SetXml())
{
    return Element("Period", attributes, children);
}

inline std::string TimelineXml(const std::string& entries, const std::string& attributes = "")
{
    return Element("SegmentTemplate", "media='$Time$' " + attributes, Element("SegmentTimeline", "", entries));
}

// Stops at the parsed state, without the post-processing of Load. A manifest that fails to parse
// throws, since a test could do nothing useful with the half-filled container.
inline MpdContainer Parse(const std::string& attributes, const std::string& children)
{
    MpdContainer mpd;
    if (!mpdparser::mpdparser_parse_mpdstr(mpd, kOrigin + "manifest.mpd", Element("MPD", attributes, children))) {
        throw std::runtime_error("the manifest does not parse");
    }
    return mpd;
}

inline MpdContainer Load(const std::string& attributes, const std::string& children)
{
    MpdContainer mpd = Parse(attributes, children);
    // A failure here is recorded against the running test, but the container is still returned.
    EXPECT_TRUE(mpd.postProcess());
    return mpd;
}

// Both indexes count from 0, and at() turns a wrong one into an exception, not into undefined
// behaviour.
inline std::shared_ptr<AdaptationSet> SetOf(const MpdContainer& mpd, size_t set = 0, size_t period = 0)
{
    return mpd.m_periods.at(period)->m_adaptationSets.at(set);
}

inline std::shared_ptr<Representation> FirstRep(const MpdContainer& mpd, size_t set = 0, size_t period = 0)
{
    return SetOf(mpd, set, period)->m_representations.at(0);
}

template <typename T>
auto Ids(const std::vector<std::shared_ptr<T>>& elements)
{
    // The element type follows the m_id of T, so the same helper serves Periods and
    // Representations. The ids are copied and stay valid after a merge.
    std::vector<decltype(T::m_id)> ids;
    for (const auto& element : elements) ids.push_back(element->m_id);
    return ids;
}

// As "start+duration start+duration ...".
inline std::string PeriodTimes(const MpdContainer& mpd)
{
    // Times are in milliseconds, and an open Period shows a duration of -1: "0+10000 10000+-1".
    std::string text;
    for (const auto& period : mpd.m_periods) {
        text += (text.empty() ? "" : " ") + std::to_string(period->m_start) + "+" + std::to_string(period->m_duration);
    }
    return text;
}

// The references of the segments from `first` to the last one, joined by blanks.
inline std::string SegmentRefs(Representation& representation, int32_t first = 1)
{
    std::string text;
    // The duration -1 means unknown, so this suits timelines, whose last number is known without
    // it. A number that cannot be fetched shows as "?", which keeps the place of forgotten
    // segments visible; `first` has to match the timeline's start number.
    for (int32_t num = first; num <= representation.getLastSegmentNum(-1); ++num) {
        SegmentInfo info;
        text += (text.empty() ? "" : " ") + (representation.getMediaSegment(num, info) ? info.m_refUrl : "?");
    }
    return text;
}

}  // namespace manifests
