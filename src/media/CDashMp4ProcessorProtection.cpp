// Tells the parser which stream it serves, and which of the manifest's ContentProtection elements governs it.
#include "media/CDashMp4Processor.h"
#include "media/MediaLog.h"
#include "util/DashDrmUtil.h"

namespace dashengine {
namespace {

// Ties a segment's type flag to the handler type and log tag that the parser is given, so that
// _SetDataType needs no branch per type. The flag is a pointer to member, read from whichever
// segment is at hand.
struct StreamTraits {
    bool Segment_t::*flag;
    uint32_t handlerType;
    const char* logTag;
};

// Rows stand in the order video, audio, text, because PerType is indexed by StreamType; a row out
// of place would give the parser the wrong handler.
constexpr PerType<StreamTraits> kStreamTraits{{{
    {&Segment_t::isVideo, kVideoHandler, "mp4_video"},
    {&Segment_t::isAudio, kAudioHandler, "mp4_audio"},
    {&Segment_t::isText, kSubtitleHandler, "mp4_subtitle"},
}}};

}  // namespace

// The first flag found set, in the order of kAudioVideoText, decides the type, so a segment with
// several flags counts as one type. The m_streamType written here later picks the track state and
// the kind of discontinuity box.
void CDashMp4Processor::_SetDataType(const Segment_t& segment)
{
    for (StreamType type : kAudioVideoText) {
        const StreamTraits& traits = kStreamTraits[type];
        if (!(segment.*traits.flag)) continue;
        m_streamType = type;
        m_parser.SetDataType(traits.handlerType);
        m_parser.SetLog(traits.logTag);
        break;
    }
    if (m_streamType == StreamType::Unsupported) PROCESSOR_LOG("Unkown segment type!!!!");
    PROCESSOR_LOG(" Set m_streamType %d", static_cast<int>(m_streamType));
}

// Gives the parser the one governing element, then, in CENC mode, the pssh boxes of the segment's
// own list. The selection comes first because it also sets the parser's DRM type and priority, so
// IsCencMode is asked of a parser that already has them.
void CDashMp4Processor::_HandleSegmentProtectionContent(const Segment_t& segment)
{
    if (segment.segmentType != segment_type_t::Initialization) return;
    // A segment without elements goes on while the host reports encryption, because
    // _SelectContentProtection then takes the host's list instead.
    if (segment.contentProtections.empty() && !m_host->contentEncryptOrNot()) return;

    m_parser._UpdatePsshInfoByMpd(_SelectContentProtection(segment));
    // This is the segment's own list, not the borrowed one: when it is empty, no box is added and
    // just OnMpdParsed is called.
    if (m_parser.IsCencMode()) _ProcessContentProtectionsForCenc(segment.contentProtections);
}

// Not a pure query: besides returning an element it sets the DRM type, and in some cases the
// priority, in the parser.
ContentProtection_t CDashMp4Processor::_SelectContentProtection(const Segment_t& segment)
{
    PROCESSOR_LOG("[PSSH]TC is decrypt: _SelectContentProtection entry++++++++++++");
    std::vector<ContentProtection_t> candidates = segment.contentProtections;
    if (candidates.empty()) {
        PROCESSOR_LOG("[PSSH]a clear Period borrows the ContentProtection list of an encrypted one");
        candidates = m_host->getContentProtections();
    }
    m_parser.SetAppDrmType(m_appSetdrmType);
    if (m_appSetdrmType == kCencDrmType) m_parser.SetAppDrmPriority(EDrmTypePriority::Cenc);
    PROCESSOR_LOG("[PSSH]contentProjection List size %zu, m_appSetdrmType %s", candidates.size(),
                  m_appSetdrmType.c_str());

    ContentProtection_t chosen;
    // Two or more elements go through selection whatever they name, but a single one does so only
    // if its priority is not None. A lone element with priority None is returned as it is by the
    // other branch.
    if (candidates.size() > 1 || (candidates.size() == 1 && PriorityOf(candidates[0]) != EDrmTypePriority::None)) {
        chosen = m_appSetdrmType.empty() ? _SelectHighestPriority(candidates) : _SelectAppDrmType(candidates);
    } else {
        // The manifest names no system, so the application's is looked for in the media.
        if (!candidates.empty()) chosen = candidates[0];
        if (!m_appSetdrmType.empty()) _AdoptAppDrmSystem(FindDrmSystemByAppType(m_appSetdrmType));
        PROCESSOR_LOG("Debug The mpd file just one Cp and have no invalid schemeID");
    }
    PROCESSOR_LOG("[PSSH]_SelectContentProtection exit---------------------");
    return chosen;
}

// Keeps the candidate with the strictly greatest priority, so of two equal ones the earlier stays.
// Unknown is passed over whatever its numeric value, and if nothing beats the default element,
// that one is returned.
ContentProtection_t CDashMp4Processor::_SelectHighestPriority(const std::vector<ContentProtection_t>& candidates) const
{
    ContentProtection_t best;
    for (const ContentProtection_t& candidate : candidates) {
        if (PriorityOf(candidate) <= PriorityOf(best) || PriorityOf(candidate) == EDrmTypePriority::Unknown) continue;
        best = candidate;
        PROCESSOR_LOG("[PSSH]retContentProtection.drmPriority to be %d", static_cast<int>(PriorityOf(best)));
    }
    return best;
}

// Matches by priority, not by scheme text, and returns the first hit. The match is adopted in the
// parser as part of the test, while a miss passes null and is logged. Without a hit the result is
// an empty element and the parser's priority stays as the caller left it.
ContentProtection_t CDashMp4Processor::_SelectAppDrmType(const std::vector<ContentProtection_t>& candidates)
{
    const DrmSystem* wanted = FindDrmSystemByAppType(m_appSetdrmType);
    for (const ContentProtection_t& candidate : candidates) {
        const bool matches = wanted && wanted->priority == PriorityOf(candidate);
        if (_AdoptAppDrmSystem(matches ? wanted : nullptr)) return candidate;
    }
    return {};
}

// From here on the parser inserts this system's boxes only. False without a system.
bool CDashMp4Processor::_AdoptAppDrmSystem(const DrmSystem* system)
{
    // Null is an ordinary input: the lookup found no system or the candidate did not match. The
    // parser then keeps the priority it had.
    if (!system) {
        PROCESSOR_LOG("Debug app set drmType not selected from mpd file,Maybe not support DRM TYPE");
        return false;
    }
    m_parser.SetAppDrmPriority(system->priority);
    PROCESSOR_LOG("[PSSH]retContentProtection.drmPriority to be %s", system->logName);
    return true;
}

// Adds the boxes in manifest order. An element whose text decodes to nothing is skipped without
// ending the loop, so the elements behind it still count.
void CDashMp4Processor::_ProcessContentProtectionsForCenc(const std::vector<ContentProtection_t>& protections)
{
    for (const ContentProtection_t& protection : protections) {
        const std::string box = Dashcommon::Base64Decode(protection.m_pssh);
        if (box.empty()) continue;
        PROCESSOR_LOG("[PSSH] adding MPD PSSH size: %zu", box.size());
        m_parser.InitDataManager().AddMpdPssh(ByteSpan(box));
    }
    PROCESSOR_LOG("[PSSH] parsed MPD for PSSH");
    // Called after the last box, and also when none was added, so that the manager learns in
    // either case that the manifest has been gone through.
    m_parser.InitDataManager().OnMpdParsed();
}

}  // namespace dashengine
