#include "media/Pssh.h"

#include <algorithm>

#include "media/BoxWriter.h"
#include "util/DashStrutil.h"

namespace dashengine {
namespace {

constexpr size_t kKeyIdSize = 16;
constexpr size_t kPsshHeaderSize = 32;  // of a version 0 box, up to its data
constexpr size_t kSystemIdTailSize = 4;

constexpr SystemId kCommonSystemId = {0x10, 0x77, 0xef, 0xec, 0xc0, 0xb2, 0x4d, 0x02,
                                      0xac, 0xe3, 0x3c, 0x1e, 0x52, 0xe2, 0xfb, 0x4b};

constexpr DrmSystem kDrmSystems[] = {
    {EDrmTypePriority::PlayReady,
     "DRM_TYPE_PLAYREADY",
     "DRMTYPE_PLAYREADY",
     1,
     {0x9a, 0x04, 0xf0, 0x79, 0x98, 0x40, 0x42, 0x86, 0xab, 0x92, 0xe6, 0x5b, 0xe0, 0x88, 0x5f, 0x95},
     // Some manifests write the id in its little-endian form.
     {"urn:uuid:9a04f079-9840-4286-ab92-e65be0885f95", "urn:uuid:79f0049a-4098-8642-ab92-e65be0885f95"}},
    {EDrmTypePriority::Marlin,
     "DRM_TYPE_MARLINMS3",
     "DRMTYPE_MARLINMS3",
     2,
     {0x5e, 0x62, 0x9a, 0xf5, 0x38, 0xda, 0x40, 0x63, 0x89, 0x77, 0x97, 0xff, 0xbd, 0x99, 0x02, 0xd4},
     {"urn:uuid:5e629af5-38da-4063-8977-97ffbd9902d4"}},
    {EDrmTypePriority::Orbix,
     "DRM_TYPE_ORBIX",
     "DRMTYPE_ORBIX",
     0,
     {0xad, 0xb4, 0x1c, 0x24, 0x2d, 0xbf, 0x4a, 0x6d, 0x95, 0x8b, 0x44, 0x57, 0xc0, 0xd2, 0x7b, 0x95},
     {"urn:uuid:adb41c24-2dbf-4a6d-958b-4457c0d27b95"}},
    {EDrmTypePriority::Widevine,
     "DRM_TYPE_WIDEVINE",
     "DRMTYPE_WIDEVINE",
     8,
     {0xed, 0xef, 0x8b, 0xa9, 0x79, 0xd6, 0x4a, 0xce, 0xa3, 0xc8, 0x27, 0xdc, 0xd5, 0x1d, 0x21, 0xed},
     {"urn:uuid:edef8ba9-79d6-4ace-a3c8-27dcd51d21ed"}},
};

template <typename Predicate>
const DrmSystem* FindSystem(Predicate&& matches)
{
    const auto found = std::find_if(std::begin(kDrmSystems), std::end(kDrmSystems), matches);
    return found == std::end(kDrmSystems) ? nullptr : found;
}

}  // namespace

const DrmSystem* FindDrmSystem(EDrmTypePriority priority)
{
    return FindSystem([&](const DrmSystem& system) { return system.priority == priority; });
}

const DrmSystem* FindDrmSystemByAppType(std::string_view appDrmType)
{
    return FindSystem([&](const DrmSystem& system) { return system.appDrmType == appDrmType; });
}

const DrmSystem* FindDrmSystemByScheme(std::string_view schemeIdUri)
{
    const auto isScheme = [&](std::string_view scheme) {
        return !scheme.empty() && Dashcommon::has_iequal(scheme, schemeIdUri);
    };
    return FindSystem(
        [&](const DrmSystem& system) { return std::any_of(system.schemes.begin(), system.schemes.end(), isScheme); });
}

EDrmTypePriority PriorityOfSystemId(const SystemId& id)
{
    const DrmSystem* found = FindSystem([&](const DrmSystem& system) {
        return std::equal(id.rbegin(), id.rbegin() + kSystemIdTailSize, system.id.rbegin());
    });
    return found ? found->priority : EDrmTypePriority::None;
}

std::optional<PsshFields> ReadPsshFields(BoxReader r)
{
    const auto [version, flags] = r.FullBoxHeader();
    PsshFields fields{flags, version, {}, {}};
    for (uint8_t& byte : fields.systemId) byte = r.U8();
    if (version > 0) r.Skip(uint64_t{r.U32()} * kKeyIdSize);
    fields.data = r.Bytes(r.U32());
    if (!r.Ok()) return std::nullopt;
    return fields;
}

Bytes BuildPsshBox(const SystemId& id, ByteSpan data, uint32_t flags)
{
    mp4parser::BoxWriter box;
    box.BeginFullBox(FourCC("pssh"), 0, flags);
    box.AddContents(id.data(), id.size());
    box.AddU32(static_cast<uint32_t>(data.size()));
    box.AddContents(data);
    return box.EndBox();
}

Bytes BuildCencPsshBox()
{
    return BuildPsshBox(kCommonSystemId, Bytes{0xFF});
}

ByteSpan DrmClientPayload(const _SPsshInfo& candidate)
{
    if (candidate.priority == EDrmTypePriority::PlayReady) return BytesAfter(candidate.pssh, kPsshHeaderSize);
    if (candidate.priority == EDrmTypePriority::Widevine) return candidate.pssh;
    return {};
}

}  // namespace dashengine
