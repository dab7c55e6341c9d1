// The decryptor looks for its system's data in each 'moof'. The best 'pssh' box of the manifest, of the 'moov' and of
// the 'moof' boxes is kept, the boxes as received become 'free', and the winners are appended to every 'moof'.
#include <algorithm>

#include "media/CDashMp4Parser.h"
#include "media/MediaLog.h"
#include "util/DashDrmUtil.h"

namespace dashengine {
namespace {

int AsInt(EDrmTypePriority priority)
{
    return static_cast<int>(priority);
}

// Whether the system's client is given the data by an event.
bool HasDrmClient(EDrmTypePriority priority)
{
    return priority == EDrmTypePriority::PlayReady || priority == EDrmTypePriority::Widevine;
}

// Zeros for an unknown scheme.
SystemId _GetSystemID(const ContentProtection_t& protection)
{
    const DrmSystem* system = FindDrmSystemByScheme(protection.m_schemeIdUri);
    return system ? system->id : SystemId{};
}

const std::string& _GetEncodedProData(const ContentProtection_t& protection)
{
    return protection.m_prheader.empty() ? protection.m_pro : protection.m_prheader;
}

}  // namespace

void CDashMp4Parser::_UpdatePsshInfoByMpd(const ContentProtection_t& protection)
{
    const EDrmTypePriority priority = PriorityOf(protection);
    const bool allocated = TryAllocating([&] {
        if (Bytes box = _BuildMpdPssh(protection); !box.empty()) m_psshinfoMpd = {priority, std::move(box)};
    });
    if (!allocated) {
        PARSER_LOG("[PSSH] allocate memory fail");
        m_psshinfoMpd = {};
    }
    PARSER_LOG("[PSSH] m_psshinfoMpd.psshSize %d", static_cast<int>(m_psshinfoMpd.pssh.size()));
}

// Empty when the element has nothing to offer. A cenc:pssh that is no sound box counts as absent.
Bytes CDashMp4Parser::_BuildMpdPssh(const ContentProtection_t& protection) const
{
    const EDrmTypePriority priority = PriorityOf(protection);
    if (priority == EDrmTypePriority::None) PARSER_LOG("[PSSH] Debug Can not get the pssh info from MPD file");
    const DrmSystem* system = FindDrmSystem(priority);
    if (!system) return {};
    if (priority == EDrmTypePriority::Marlin) {
        PARSER_LOG("[PSSH] drmTypePriority DRMTYPE_MARLINMS3 ");
        return BuildPsshBox(system->id, {});
    }

    const std::string psshData = Dashcommon::Base64Decode(protection.m_pssh);
    const std::string proData = Dashcommon::Base64Decode(_GetEncodedProData(protection));
    PARSER_LOG("[PSSH] drmTypePriority %d  strPsshDecodedData.empty %d, strProDecodedData.empty %d ", AsInt(priority),
               psshData.empty(), proData.empty());

    if (const auto fields = ReadPsshFields(PayloadReader(FindBox(ByteSpan(psshData), {FourCC("pssh")})))) {
        Bytes box = BuildPsshBox(fields->systemId, fields->data, fields->flags);
        if (fields->version > 0)
            PARSER_LOG("[PSSH] Debug:When version is biger than zero, update the nDTSPsshBoxSize [%zu]", box.size());
        return box;
    }
    return proData.empty() ? Bytes{} : BuildPsshBox(_GetSystemID(protection), ByteSpan(proData));
}

void CDashMp4Parser::_ReadPssh(ByteSpan box, size_t position, EMp4Type family)
{
    if (IsCencMode()) {
        const bool inMoov = family == EMp4Type::Moov;
        PARSER_LOG("[PSSH] adding %s PSSH size: %zu, stream type: '%c'", inMoov ? "MOOV" : "MOOF", box.size(),
                   static_cast<char>(m_dataType));
        inMoov ? m_cencInitDataManager.AddMoovPssh(box) : m_cencInitDataManager.AddMoofPssh(box);
    }
    if (_ParseBoxPssh(box, family)) PatchBoxType(m_boxData, position, FourCC("free"));
}

// False when there was no memory for the candidate, in which case the box had better stay what it is.
bool CDashMp4Parser::_ParseBoxPssh(ByteSpan box, EMp4Type family)
{
    const BoxReader r = PayloadReader(box);
    const auto fields = ReadPsshFields(r);
    if (!fields) {
        _Underflow("[PSSH] read pssh", r);
        return true;
    }

    const bool inMoov = family == EMp4Type::Moov;
    _SPsshInfo& candidate = inMoov ? m_psshinfoMoov : m_psshinfoMoof;
    const EDrmTypePriority priority = PriorityOfSystemId(fields->systemId);
    if (priority < candidate.priority) return true;

    PARSER_LOG("[PSSH] %s innerDrmTypePriority %d", inMoov ? "moov" : "moof", AsInt(priority));
    PARSER_LOG("[PSSH] update %s pssh info", inMoov ? "moov" : "moof");
    candidate = {};
    if (TryAllocating([&] { candidate = {priority, BuildPsshBox(fields->systemId, fields->data)}; })) return true;
    PARSER_LOG("[PSSH] alloc m_psshinfo%s memory fail", inMoov ? "Moov" : "Moof");
    return false;
}

void CDashMp4Parser::_ProcessPsshInfo()
{
    if (m_firstTrunLacksOffset) PARSER_LOG("[PSSH] Error: The value of m_pMdatOffset is 0!!!!!!!!!");
    IsCencMode() ? _InsertCencPsshBox() : _InsertGeneralPsshBox();
}

void CDashMp4Parser::_InsertCencPsshBox()
{
    PARSER_LOG("[PSSH] inserting fixed PSSH box for CENC, stream type: '%c'", static_cast<char>(m_dataType));
    const _SPsshInfo placeholder{EDrmTypePriority::Cenc, BuildCencPsshBox()};
    _UpdateOffsetValue(placeholder.pssh.size());
    _InsertPsshBox(placeholder);
}

void CDashMp4Parser::_InsertGeneralPsshBox()
{
    const size_t addedSize = _CheckPsshBoxPriority();
    if (addedSize == 0) {
        PARSER_LOG("[PSSH] No Pssh Box need to be inserted!!!!!!!!");
        return;
    }
    _UpdateOffsetValue(addedSize);
    const _SPsshInfo* candidates[kPsshSources] = {&m_psshinfoMpd, &m_psshinfoMoov, &m_psshinfoMoof};
    for (size_t source = 0; source < kPsshSources; ++source) {
        if (!candidates[source]->selected) continue;
        _InsertPsshBox(*candidates[source]);
        _UpdatePsshBox(*candidates[source], source);
    }
}

// Selects the candidates of the application's system or, without one, those of the highest priority. Answers their
// size.
size_t CDashMp4Parser::_CheckPsshBoxPriority()
{
    _SPsshInfo &mpd = m_psshinfoMpd, &moov = m_psshinfoMoov, &moof = m_psshinfoMoof;
    const bool appChose = !m_appSetdrmType.empty();
    PARSER_LOG(
        "[PSSH] %spssh{%p %p %p} psshSize{%zu %zu %zu} drmTypePriority{%d %d %d}",
        appChose ? ("m_appSetDrmTypePriority{" + std::to_string(AsInt(m_appSetDrmTypePriority)) + "} ").c_str() : "",
        static_cast<void*>(mpd.pssh.data()), static_cast<void*>(moov.pssh.data()), static_cast<void*>(moof.pssh.data()),
        mpd.pssh.size(), moov.pssh.size(), moof.pssh.size(), AsInt(mpd.priority), AsInt(moov.priority),
        AsInt(moof.priority));

    const EDrmTypePriority wanted =
        appChose ? m_appSetDrmTypePriority : std::max({mpd.priority, moov.priority, moof.priority});
    size_t size = 0;
    for (_SPsshInfo* candidate : {&mpd, &moov, &moof}) {
        candidate->selected = !candidate->pssh.empty() && candidate->priority == wanted;
        if (candidate->selected) size += candidate->pssh.size();
    }
    PARSER_LOG("[PSSH] len %zu is_selected{%d %d %d}", size, mpd.selected, moov.selected, moof.selected);
    return size;
}

// Before the 'moof' grows: whatever lies beyond its end is about to move.
void CDashMp4Parser::_UpdateOffsetValue(size_t shift)
{
    const auto fieldAt = [&](size_t position, size_t width) {
        return BoxReader(BytesAfter(m_boxData, position)).Bits(static_cast<unsigned>(8 * width));
    };
    for (size_t position : m_pMdatOffset)
        PatchField(m_boxData, position, sizeof(int32_t), fieldAt(position, sizeof(int32_t)) + shift);

    for (const SaioOffsets& saio : m_saioOffsetPos) {
        for (uint32_t i = 0; i < saio.count; ++i) {
            const size_t position = saio.position + i * saio.width;
            const uint64_t offset = fieldAt(position, saio.width);
            if (offset > m_boxData.size()) PatchField(m_boxData, position, saio.width, offset + shift);
        }
    }
}

void CDashMp4Parser::_InsertPsshBox(const _SPsshInfo& candidate)
{
    m_boxData.insert(m_boxData.end(), candidate.pssh.begin(), candidate.pssh.end());
    if (BoxReader(m_boxData).U32() == kLargeSizeMarker)
        PatchField(m_boxData, kBoxHeaderSize, kLargeSizeLength, m_boxData.size());
    else
        PatchField(m_boxData, 0, sizeof(uint32_t), m_boxData.size());

    const DrmSystem* system = FindDrmSystem(candidate.priority);
    if (!system || system->hostKind == 0 || m_curStreamType != StreamType::Video || !m_playerSupport) return;
    PARSER_LOG("[PSSH] raise drm type[%d] to player", system->hostKind);
    m_playerSupport->OnEvent(EVENT_DRM_TYPE, system->hostKind, 0, nullptr);
}

// The DRM client gets its data once as EVENT_PSSH, and after that as EVENT_INIT_DATA whenever it changes. Each source
// is compared with what it delivered itself, so that two sources that disagree are no change at every 'moof'; a source
// that has delivered nothing yet is compared with the latest data of that system, which it may well repeat.
void CDashMp4Parser::_UpdatePsshBox(const _SPsshInfo& candidate, size_t source)
{
    if (candidate.pssh.empty()) {
        PARSER_LOG("[PSSH] pssh is NULL, just return");
        return;
    }
    const bool sentFirst = m_playerSupport && _SendFirstPssh(candidate);
    const bool hasClient = HasDrmClient(candidate.priority);
    Bytes* last = hasClient ? &m_psshDelivered[{source, candidate.priority}] : nullptr;
    Bytes* latest = hasClient ? &m_psshLatest[candidate.priority] : nullptr;
    if (m_playerSupport && !sentFirst) _UpdatePsshDataToDRMManager(candidate, last && last->empty() ? latest : last);

    if (last) {
        *last = candidate.pssh;
        *latest = candidate.pssh;
        m_lastPsshPriority = candidate.priority;
    } else {
        PARSER_LOG("[PSSH] drm type[%d] is not playready or widevine, do not need to update m_psshinfo",
                   AsInt(candidate.priority));
    }
}

bool CDashMp4Parser::_SendFirstPssh(const _SPsshInfo& candidate)
{
    if (m_psshSent) return false;
    if (m_appSetdrmType.empty()) {
        if (candidate.priority != EDrmTypePriority::PlayReady) return false;
        PARSER_LOG("[PSSH] Send playready pssh box to DRM Manager, app don't set drm type");
    } else {
        PARSER_LOG("[PSSH] Debug:the m_appSetdrmType[%s],m_appSetDrmTypePriority[%d]", m_appSetdrmType.c_str(),
                   AsInt(m_appSetDrmTypePriority));
        if (candidate.priority != m_appSetDrmTypePriority || !HasDrmClient(candidate.priority)) return false;
        PARSER_LOG("[PSSH] Send %s pssh box to DRM Manager", m_appSetdrmType.c_str());
    }
    m_psshSent = true;
    _RaiseDrmData(EVENT_PSSH, DrmClientPayload(candidate));
    return true;
}

void CDashMp4Parser::_UpdatePsshDataToDRMManager(const _SPsshInfo& candidate, const Bytes* last)
{
    if (!last) return;
    if (m_lastPsshPriority != EDrmTypePriority::None && m_lastPsshPriority != candidate.priority)
        PARSER_LOG("[PSSH] new_drm_type %d is not matched with old_drm_type %d", AsInt(candidate.priority),
                   AsInt(m_lastPsshPriority));

    const ByteSpan payload = DrmClientPayload(candidate);
    if (!last->empty() && DrmClientPayload({candidate.priority, *last}).AsText() == payload.AsText()) return;
    PARSER_LOG("[PSSH] Update the new pssh data %d", static_cast<int>(payload.size()));
    _RaiseDrmData(EVENT_INIT_DATA, payload);
}

// The host is lent a copy: what it does to the bytes must not reach the stream.
void CDashMp4Parser::_RaiseDrmData(EventType event, ByteSpan payload)
{
    m_drmInitData.assign(payload.begin(), payload.end());
    m_playerSupport->OnEvent(event, static_cast<int>(m_drmInitData.size()), 0, m_drmInitData.data());
}

}  // namespace dashengine
