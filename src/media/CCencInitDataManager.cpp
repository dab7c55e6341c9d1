#include "media/CCencInitDataManager.h"

#include "util/DashLog.h"

namespace dashengine {
namespace {

// Against a server that invents systems without end. A box beyond it is reported each time it comes.
constexpr size_t kMaxKnownBytes = 1024 * 1024;

}  // namespace

void CencInitDataManager::Report(std::vector<Bytes>& boxes, bool replace)
{
    NotifyInitData(UpdateKnownPssh(boxes, replace));
    boxes.clear();
}

Bytes CencInitDataManager::UpdateKnownPssh(const std::vector<Bytes>& boxes, bool replace)
{
    Bytes news;
    for (const Bytes& box : boxes)
        if (IsNews(box, replace)) news.insert(news.end(), box.begin(), box.end());
    return news;
}

bool CencInitDataManager::IsNews(const Bytes& box, bool replace)
{
    BoxReader r(BytesAfter(box, kFullBoxHeaderSize));
    SystemId system{};
    for (uint8_t& byte : system) byte = r.U8();
    if (!r.Ok()) return true;

    if (const auto known = m_knownPssh.find(system); known != m_knownPssh.end()) return replace && known->second != box;
    if (box.size() <= kMaxKnownBytes - m_knownBytes) {
        m_knownPssh.emplace(system, box);
        m_knownBytes += box.size();
    }
    return true;
}

void CencInitDataManager::NotifyInitData(Bytes data)
{
    if (data.empty() || !m_playerSupport) return;
    m_playerSupport->OnEvent(EVENT_INIT_DATA, static_cast<int>(data.size()), 0, data.data());
    DASH_LOG("notified init data %p, size: %zu", static_cast<void*>(data.data()), data.size());
}

}  // namespace dashengine
