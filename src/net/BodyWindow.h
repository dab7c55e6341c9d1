// Which bytes of a response body are the ones that were asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "net/HttpText.h"

namespace Dashcommon {

// What the headers of a response say about its body.
struct ResponseHead {
    int status = 0;
    std::optional<uint64_t> contentLength;
    ContentRange contentRange;
    bool encoded = false;  // compressed: lengths and offsets count other bytes than those that libcurl hands over
};

// Follows a body through the resource, whether the server honoured the range, ignored it or answered another one.
class BodyWindow {
public:
    BodyWindow(const HttpRange& asked, const ResponseHead& head);

    // False when the body begins too late, or nobody can tell where it begins.
    bool IsUsable() const { return m_usable; }

    // The part of the body's next piece that belongs to the client.
    std::string_view Cut(std::string_view piece);
    // The body has come to its proper end.
    void OnEnd();

    // What the headers promise the client; 0 when they do not say.
    uint64_t AnnouncedBytes() const;
    std::optional<uint64_t> ResourceLength() const { return m_resourceLength; }

    // Every byte that was asked for is known to have passed.
    bool IsComplete() const;
    // Complete, and the server may go on sending.
    bool IsOverrun() const;
    // The resource is known to hold asked bytes that have not passed.
    bool IsShort() const;
    // A range was asked for, and the body has not reached it.
    bool IsBeforeRange() const { return m_asked.first > 0 && m_position <= m_asked.first; }

private:
    uint64_t AskedEnd() const { return m_asked.last ? *m_asked.last + 1 : UINT64_MAX; }
    std::optional<uint64_t> AnnouncedEnd() const;

    HttpRange m_asked;
    ResponseHead m_head;
    bool m_usable = true;
    // Offsets in the resource; an end is one past the last byte.
    uint64_t m_position = 0;
    std::optional<uint64_t> m_bodyEnd;
    std::optional<uint64_t> m_resourceLength;
};

}  // namespace Dashcommon
