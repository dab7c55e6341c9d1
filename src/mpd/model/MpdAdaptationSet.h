// A set of interchangeable Representations of one media component.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mpd/model/MpdRepresentation.h"
#include "util/DashTypes.h"

struct AdaptationSet : RepresentationBase {
    float getMaxSegmentDuration() const;  // ms
    // Lets go of the Representations.
    void cleanup() { m_representations.clear(); }

    // What this set is recognised by in a refreshed manifest. It borrows the set's texts.
    using Identity = std::tuple<uint32_t, std::string_view, std::string_view, StreamType, bool, bool, bool>;
    Identity identity() const;
    bool checkIfMatch(const AdaptationSet& other) const { return identity() == other.identity(); }
    // Moves in what `newer` brings. Sets `*changed` when a Representation was added, replaced or removed.
    void updateWithNewAdaptationSet(AdaptationSet& newer, bool* changed);

    uint32_t m_id = 0;
    std::string m_lang;
    std::string m_href;
    std::string m_actuate;
    std::string m_par;
    uint32_t m_selectionPriority = 0;
    uint32_t m_candidateRepresentationCount = 0;  // kept, or refused by the capability filter

    // Decided by post-processing.
    StreamType m_streamType = StreamType::Unsupported;
    Dashcommon::system_type_t m_systemType = Dashcommon::system_type_t::Unknown;
    bool m_isMainRole = false;
    bool m_hasAudioDescription = false;
    bool m_isPeriodContinue = false;  // continues the same set of the Period before

    std::vector<std::shared_ptr<Representation>> m_representations;
    std::vector<MpdDescriptorType> m_roles;
    std::vector<MpdDescriptorType> m_accessibilities;
    std::vector<MPDPropertyType> m_properties;
    std::vector<ProducerReferenceTime> m_producerReferenceTimes;
};
