/*
 * Stores a remote element's link together with its own clone of the segment description, null when
 * there is none.
 */
#include "mpd/model/MpdExternalXlink.h"

#include <utility>

void ExternalXlink::saveContext(std::string url, std::vector<BaseURLType> baseURLs, const SegmentBase* segmentBase,
                                MPDHierarchyLevel level)
{
    m_url = std::move(url);
    m_upperLevelBaseURLs = std::move(baseURLs);
    m_segmentBase = segmentBase ? segmentBase->clone() : nullptr;
    m_level = level;
}
