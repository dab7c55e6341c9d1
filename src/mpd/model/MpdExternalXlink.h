// A Period or AdaptationSet whose content is still to be fetched, and how the container has that content parsed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mpd/model/MpdBaseURL.h"
#include "mpd/model/MpdSegmentBase.h"

namespace dashengine {
class CDashCodecInfo;
}

enum MPDHierarchyLevel : int32_t { NO_LEVEL = 0, PERIOD_LEVEL = 2, ADAPTATIONSET_LEVEL = 3 };

class ExternalXlink {
public:
    // Keeps what the referencing element inherits; `segmentBase` may be null.
    void saveContext(std::string url, std::vector<BaseURLType> baseURLs, const SegmentBase* segmentBase,
                     MPDHierarchyLevel level);

    const std::string& getURL() const { return m_url; }
    const std::vector<BaseURLType>& getUpperLevelBaseURLs() const { return m_upperLevelBaseURLs; }
    const SegmentBase* getSegmentBasePtr() const { return m_segmentBase.get(); }
    MPDHierarchyLevel getLevel() const { return m_level; }
    // Where the referencing element stands, once the container has looked: empty until then.
    const std::string& getPlace() const { return m_place; }
    void setPlace(std::string place) { m_place = std::move(place); }

private:
    std::string m_url;
    std::vector<BaseURLType> m_upperLevelBaseURLs;
    std::unique_ptr<SegmentBase> m_segmentBase;
    MPDHierarchyLevel m_level = NO_LEVEL;
    std::string m_place;
};

// Appends every top-level element of a fetched document to `out`; false when the document is refused.
template <typename Element>
using XlinkParseFunction = bool (*)(const std::string& document, const ExternalXlink& xlink,
                                    std::vector<std::shared_ptr<Element>>& out, dashengine::CDashCodecInfo* codecInfo);
