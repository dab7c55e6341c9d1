// In plain CENC mode the host's DRM client chooses for itself, so it is told of every new 'pssh' box that the
// manifest, a 'moov' or a 'moof' carries: one EVENT_INIT_DATA per source, with the new boxes back to back.
#pragma once

#include <map>
#include <vector>

#include "media/Pssh.h"
#include "util/CDashPlayerSupport.h"

namespace dashengine {

class CencInitDataManager {
public:
    explicit CencInitDataManager(Dashcommon::CPlayerSupport* playerSupport) : m_playerSupport(playerSupport) {}

    void AddMpdPssh(ByteSpan box) { m_mpdPssh.emplace_back(box.begin(), box.end()); }
    void AddMoovPssh(ByteSpan box) { m_moovPssh.emplace_back(box.begin(), box.end()); }
    void AddMoofPssh(ByteSpan box) { m_moofPssh.emplace_back(box.begin(), box.end()); }

    void OnMpdParsed() { Report(m_mpdPssh, true); }
    void OnMoovAtomParsed() { Report(m_moovPssh, false); }
    void OnMoofAtomParsed() { Report(m_moofPssh, true); }

private:
    void Report(std::vector<Bytes>& boxes, bool replace);

    // The boxes of new systems and, with `replace`, those that differ from their system's first.
    Bytes UpdateKnownPssh(const std::vector<Bytes>& boxes, bool replace);
    bool IsNews(const Bytes& box, bool replace);
    void NotifyInitData(Bytes data);

    Dashcommon::CPlayerSupport* m_playerSupport;
    std::map<SystemId, Bytes> m_knownPssh;  // each system's first box, the only one that later ones are compared with
    size_t m_knownBytes = 0;
    std::vector<Bytes> m_mpdPssh;
    std::vector<Bytes> m_moovPssh;
    std::vector<Bytes> m_moofPssh;
};

}  // namespace dashengine
