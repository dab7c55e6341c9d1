#include "net/BodyWindow.h"

#include <algorithm>

namespace Dashcommon {

BodyWindow::BodyWindow(const HttpRange& asked, const ResponseHead& head) : m_asked(asked), m_head(head)
{
    if (head.status == kHttpPartialContent) {
        m_position = head.contentRange.first.value_or(0);
        m_usable = head.contentRange.first && m_position <= asked.first && !head.encoded;
    }
    if (head.encoded) return;

    if (head.contentLength) m_bodyEnd = m_position + *head.contentLength;
    if (head.status == kHttpPartialContent || head.status == kHttpRangeNotSatisfiable) {
        m_resourceLength = head.contentRange.resourceLength;
    } else if (head.status == kHttpOk) {
        m_resourceLength = m_bodyEnd;
    }
}

std::string_view BodyWindow::Cut(std::string_view piece)
{
    const uint64_t start = m_position;
    m_position += piece.size();
    const uint64_t from = std::clamp(m_asked.first, start, m_position);
    const uint64_t to = std::clamp(AskedEnd(), from, m_position);
    return piece.substr(static_cast<size_t>(from - start), static_cast<size_t>(to - from));
}

void BodyWindow::OnEnd()
{
    if (m_head.status == kHttpOk) m_resourceLength = m_position;
}

std::optional<uint64_t> BodyWindow::AnnouncedEnd() const
{
    const std::optional<uint64_t> end = m_resourceLength && IsHttpSuccess(m_head.status) ? m_resourceLength : m_bodyEnd;
    if (!end) return std::nullopt;
    return std::min(*end, AskedEnd());
}

uint64_t BodyWindow::AnnouncedBytes() const
{
    if (const std::optional<uint64_t> end = AnnouncedEnd()) return *end - std::min(*end, m_asked.first);
    // The compressed size is still the measure of the download's speed.
    return m_asked.first == 0 && !m_asked.last ? m_head.contentLength.value_or(0) : 0;
}

bool BodyWindow::IsComplete() const
{
    return m_position > m_asked.first && m_position >= AnnouncedEnd().value_or(AskedEnd());
}

bool BodyWindow::IsOverrun() const
{
    return m_position >= AskedEnd() && m_position != m_bodyEnd;
}

bool BodyWindow::IsShort() const
{
    const std::optional<uint64_t> end = AnnouncedEnd();
    return end && std::max(m_position, m_asked.first) < *end;
}

}  // namespace Dashcommon
