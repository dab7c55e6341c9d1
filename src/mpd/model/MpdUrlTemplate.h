// The media or initialization attribute of a SegmentTemplate, and the filling of its $...$ identifiers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

class UrlTemplate {
public:
    // How a value is printed: Integer (number, bandwidth) honours a hexadecimal or octal tag, Time is always decimal.
    enum class DataType { Integer = 0, Time = 1 };

    void setStringPattern(std::string pattern) { m_pattern = std::move(pattern); }
    const std::string& getStringPattern() const { return m_pattern; }

    // The reference of one segment, still to be resolved against a base URL; empty when it would be absurdly long.
    std::string buildUrl(const std::string& representationId, int32_t number, uint32_t bandwidth, uint64_t time) const;

    // Replaces the identifier that begins at `position` and answers the position after the inserted text. Answers npos
    // and changes nothing when `position` is npos or the identifier is not closed.
    static size_t replaceFirstByFormat(std::string& url, size_t position, DataType kind, uint64_t value);

private:
    std::string m_pattern;
};
