// The attributes and children that an AdaptationSet and its Representations have in common.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mpd/model/MpdDescriptorType.h"
#include "mpd/model/MpdEvent.h"

struct RepresentationBase {
    std::string m_mimeType;
    std::string m_codecs;
    double m_maxPlayoutRate = 1.0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::string m_audioSamplingRate;
    std::string m_sar;
    uint32_t m_frameRate = 0;
    std::vector<ContentProtection_t> m_contentProtections;
    std::vector<EventStreamType> m_inbandEventStreams;
    std::vector<AudioChannelConfiguration_t> m_audioChannelConfigurations;
};
