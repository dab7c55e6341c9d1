// The descriptor-like elements of a manifest: roles, properties, protection, metrics and preselections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A Role, Accessibility or Reporting element.
struct MpdDescriptorType {
    std::string m_schemeIdUri;
    std::string m_value;
    std::string m_id;
    uint32_t m_probability = 0;
    std::string m_reportingUrl;
};

// An EssentialProperty or SupplementalProperty element.
struct MPDPropertyType {
    enum class Kind : uint32_t { None = 0, Essential = 1, Supplemental = 2 };

    std::string m_schemeIdUri;
    std::string m_value;
    std::string m_fontDownloadInfo;  // the text handed to the host, composed for every scheme
    std::string m_dvb_mimeType;      // these three only for the font download scheme
    std::string m_dvb_url;
    std::string m_dvb_fontFamily;
    bool m_lowLatencyScope = false;
    Kind m_propertyType = Kind::None;
};

struct AudioChannelConfiguration_t {
    std::string m_schemeIdUri;
    std::string m_value;
};

// The DRM system that a ContentProtection scheme names.
enum class DrmPriority : int32_t {
    CommonEncryption = 0,
    Widevine = 3,
    Orbix = 4,
    Marlin = 5,
    PlayReady = 8,
    Unknown = 10,
};

struct ContentProtection_t {
    std::string m_schemeIdUri;
    std::string m_value;
    std::string m_schemeInformation;
    std::string m_license;
    std::string m_content;
    std::string m_prheader;
    std::string m_pro;   // Base64, without white space
    std::string m_pssh;  // Base64, without white space
    DrmPriority m_drmPriority = DrmPriority::CommonEncryption;
};

struct MpdMetricsType {
    std::string m_metrics;
    std::vector<MpdDescriptorType> m_reportings;
};

struct Preselection {
    std::string m_id;
    uint32_t m_tag = 0;
    std::string m_preselectionComponents;
    std::string m_codecs;
    uint32_t m_audioSamplingRate = 0;
    std::string m_lang;
    MpdDescriptorType m_role;
    AudioChannelConfiguration_t m_audioChannelConfiguration;
};
