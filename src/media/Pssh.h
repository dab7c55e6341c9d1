// The DRM systems that the engine knows, and reading and building their 'pssh' boxes.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "media/Box.h"
#include "mpd/model/MpdDescriptorType.h"

namespace dashengine {

// A higher value wins. The values are those of the model's DrmPriority.
enum class EDrmTypePriority : int {
    None = 0,
    Cenc = 1,  // only ever the application's choice
    Widevine = 3,
    Orbix = 4,
    Marlin = 5,
    PlayReady = 8,
    Unknown = 10,
};

inline EDrmTypePriority PriorityOf(const ContentProtection_t& protection)
{
    return static_cast<EDrmTypePriority>(protection.m_drmPriority);
}

using SystemId = std::array<uint8_t, 16>;

struct DrmSystem {
    EDrmTypePriority priority;
    std::string_view appDrmType;  // as the application names it
    const char* logName;
    int hostKind;  // as EVENT_DRM_TYPE names it; 0 for a system that is not announced
    SystemId id;
    std::array<std::string_view, 2> schemes;
};

inline constexpr std::string_view kCencDrmType = "DRM_TYPE_CENC";

// Each is null for an unknown system, and for plain CENC.
const DrmSystem* FindDrmSystem(EDrmTypePriority priority);
const DrmSystem* FindDrmSystemByAppType(std::string_view appDrmType);
const DrmSystem* FindDrmSystemByScheme(std::string_view schemeIdUri);

// A candidate for insertion: one whole version 0 box, or nothing.
struct _SPsshInfo {
    EDrmTypePriority priority = EDrmTypePriority::None;
    Bytes pssh;
    bool selected = false;
};

struct PsshFields {
    uint32_t flags = 0;
    uint8_t version = 0;
    SystemId systemId{};
    ByteSpan data;
};

// Reads from after the box's header. Nothing when the key ids or the data reach beyond the box.
std::optional<PsshFields> ReadPsshFields(BoxReader r);

// Judged by the last four bytes alone.
EDrmTypePriority PriorityOfSystemId(const SystemId& id);

// A version 0 box.
Bytes BuildPsshBox(const SystemId& id, ByteSpan data, uint32_t flags = 0);

// The placeholder that tells the decryptor of plain CENC.
Bytes BuildCencPsshBox();

// What the DRM client is given of a candidate; empty for a system whose client takes nothing.
ByteSpan DrmClientPayload(const _SPsshInfo& candidate);

}  // namespace dashengine
