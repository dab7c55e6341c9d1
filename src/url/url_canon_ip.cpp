// Reading and writing IPv4 and IPv6 addresses.
#include "url/url_canon_ip.h"

#include <algorithm>

#include "url/url_canon_chars.h"

namespace Dash_url_canon {
namespace {

using Family = CanonHostInfo::Family;

constexpr size_t kNotFound = std::string_view::npos;

constexpr int kGroupCount = 8;
constexpr size_t kBytesPerGroup = 2;
constexpr size_t kMaxGroupDigits = 4;
constexpr std::string_view kContraction = "::";
// What may stand in an IPv4 address but not in a group of an IPv6 one.
constexpr std::string_view kIPv4OnlyChars = ".xX";

// The text must hold digits of the base only, and no leading zeros if it is long: 16 digits are read, which always
// fit 64 bits and always exceed 32.
uint64_t ReadDigits(std::string_view digits, int base)
{
    constexpr size_t kMaxDigits = 16;
    char terminated[kMaxDigits + 1] = {};
    digits.copy(terminated, kMaxDigits);
    return _strtoui64(terminated, nullptr, base);
}

// A number as C writes it: hexadecimal after "0x", octal after "0".
std::optional<uint64_t> ReadIPv4Number(std::string_view text)
{
    int base = 10;
    SharedCharTypes digitType = kDecimalDigit;
    if (text.size() > 1 && text[0] == '0') {
        const bool isHex = ToLowerAscii(text[1]) == 'x';
        base = isHex ? 16 : 8;
        digitType = isHex ? kHexDigit : kOctalDigit;
        text.remove_prefix(isHex ? 2 : 1);
    }
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
    if (!IsAllOfType(text, digitType)) return {};
    return ReadDigits(text, base);
}

// The groups on one side of "::", or all those of an address without one.
struct GroupBytes {
    IPv6Address bytes{};
    size_t size = 0;

    bool Add(const uint8_t* more, size_t count)
    {
        if (count > bytes.size() - size) return false;
        std::copy_n(more, count, bytes.begin() + size);
        size += count;
        return true;
    }
};

bool ReadHexGroup(std::string_view text, GroupBytes& groups)
{
    if (text.empty() || text.size() > kMaxGroupDigits || !IsAllOfType(text, kHexDigit)) return false;
    const uint64_t value = ReadDigits(text, 16);
    const uint8_t bytes[kBytesPerGroup] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return groups.Add(bytes, kBytesPerGroup);
}

bool ReadEmbeddedIPv4(std::string_view text, GroupBytes& groups)
{
    IPv4Address address{};
    int partCount = 0;
    const Component whole{0, static_cast<int>(text.size())};
    return IPv4AddressToNumber(text, whole, address, partCount) == Family::IPv4 &&
           groups.Add(address.data(), address.size());
}

// Reads a list of groups, which may be empty.
bool ReadGroups(std::string_view text, bool endsInIPv4, GroupBytes& groups)
{
    if (text.empty()) return !endsInIPv4;
    for (size_t colon = text.find(':'); colon != kNotFound; colon = text.find(':')) {
        if (!ReadHexGroup(text.substr(0, colon), groups)) return false;
        text.remove_prefix(colon + 1);
    }
    return endsInIPv4 ? ReadEmbeddedIPv4(text, groups) : ReadHexGroup(text, groups);
}

// Only the compatible (::a.b.c.d) and the mapped (::ffff:a.b.c.d) form may be written with an IPv4 address.
bool MayEmbedIPv4(const IPv6Address& address)
{
    constexpr uint8_t kCompatiblePrefix[12] = {};
    constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::equal(std::begin(kCompatiblePrefix), std::end(kCompatiblePrefix), address.begin()) ||
           std::equal(std::begin(kMappedPrefix), std::end(kMappedPrefix), address.begin());
}

int GroupAt(const IPv6Address& address, int index)
{
    return address[index * kBytesPerGroup] << 8 | address[index * kBytesPerGroup + 1];
}

// The groups that "::" replaces: the first of the longest runs of zeros, unless that is a single group.
Component ChooseContraction(const IPv6Address& address)
{
    Component longest;
    int zeros = 0;
    for (int index = 0; index < kGroupCount; ++index) {
        zeros = GroupAt(address, index) == 0 ? zeros + 1 : 0;
        if (zeros > 1 && zeros > longest.len) longest = {index + 1 - zeros, zeros};
    }
    return longest;
}

void AppendGroups(const IPv6Address& address, int begin, int end, CanonOutput& output)
{
    for (int index = begin; index < end; ++index) {
        if (index > begin) output.push_back(':');
        AppendNumber(GroupAt(address, index), 16, output);
    }
}

void AppendAddress(const IPv6Address& address, CanonOutput& output)
{
    const Component zeros = ChooseContraction(address);
    output.push_back('[');
    if (zeros.is_valid()) {
        AppendGroups(address, 0, zeros.begin, output);
        output.Append(kContraction);
        AppendGroups(address, zeros.end(), kGroupCount, output);
    } else {
        AppendGroups(address, 0, kGroupCount, output);
    }
    output.push_back(']');
}

void AppendAddress(const IPv4Address& address, CanonOutput& output)
{
    for (size_t index = 0; index < address.size(); ++index) {
        if (index > 0) output.push_back('.');
        AppendNumber(address[index], 10, output);
    }
}

}  // namespace

bool CanonicalizeIPAddress(std::string_view spec, Component host, CanonOutput& output, CanonHostInfo& info)
{
    const int begin = output.length();
    IPv4Address ipv4{};
    IPv6Address ipv6{};
    info.family = IPv4AddressToNumber(spec, host, ipv4, info.num_ipv4_components);
    if (info.family == Family::IPv4) {
        AppendAddress(ipv4, output);
    } else if (IPv6AddressToNumber(spec, host, ipv6)) {
        info.family = Family::IPv6;
        AppendAddress(ipv6, output);
    } else if (host.In(spec).find_first_of("[]:") != kNotFound) {
        // No host name has these, so it was meant as an IPv6 address.
        info.family = Family::Broken;
    }
    if (info.IsIPAddress()) info.out_host = output.Since(begin);
    return info.family != Family::Neutral;
}

bool FindIPv4Components(std::string_view spec, Component host, std::array<Component, 4>& parts)
{
    const std::string_view text = host.In(spec);
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsIPv4Char)) return false;

    parts = {};
    size_t begin = 0;
    for (Component& part : parts) {
        const size_t end = std::min(text.find('.', begin), text.size());
        part = {host.begin + static_cast<int>(begin), static_cast<int>(end - begin)};
        if (end == text.size()) return true;
        if (!part.is_nonempty()) return false;
        begin = end + 1;
    }
    // A dot follows the fourth part, and may only be the final one of a fully qualified name.
    return begin == text.size();
}

Family IPv4AddressToNumber(std::string_view spec, Component host, IPv4Address& address, int& partCount)
{
    std::array<Component, 4> parts;
    if (!FindIPv4Components(spec, host, parts)) return Family::Neutral;

    std::array<uint64_t, 4> numbers{};
    size_t count = 0;
    for (; count < parts.size() && parts[count].is_nonempty(); ++count) {
        const std::optional<uint64_t> number = ReadIPv4Number(parts[count].In(spec));
        if (!number) return Family::Neutral;
        if (*number > UINT32_MAX) return Family::Broken;
        numbers[count] = *number;
    }

    const size_t last = count - 1;
    uint64_t remainder = numbers[last];
    for (size_t index = address.size(); index-- > last; remainder >>= 8)
        address[index] = static_cast<uint8_t>(remainder);
    if (remainder != 0) return Family::Broken;
    for (size_t index = 0; index < last; ++index) {
        if (numbers[index] > UINT8_MAX) return Family::Broken;
        address[index] = static_cast<uint8_t>(numbers[index]);
    }
    partCount = static_cast<int>(count);
    return Family::IPv4;
}

bool IPv6AddressToNumber(std::string_view spec, Component host, IPv6Address& address)
{
    const std::optional<std::string_view> text = InsideBrackets(spec, host);
    if (!text) return false;

    const bool endsInIPv4 = text->find_first_of(kIPv4OnlyChars) != kNotFound;
    const size_t gap = text->find(kContraction);
    const bool contracted = gap != kNotFound;
    GroupBytes head;
    GroupBytes tail;
    if (contracted && !ReadGroups(text->substr(0, gap), false, head)) return false;
    if (!ReadGroups(contracted ? text->substr(gap + kContraction.size()) : *text, endsInIPv4, tail)) return false;

    // "::" stands for at least one group.
    const size_t given = head.size + tail.size;
    if (contracted ? given + kBytesPerGroup > address.size() : given != address.size()) return false;

    address = head.bytes;
    std::copy_n(tail.bytes.begin(), tail.size, address.end() - tail.size);
    return !endsInIPv4 || MayEmbedIPv4(address);
}

std::optional<std::string_view> InsideBrackets(std::string_view spec, Component host)
{
    const std::string_view text = host.In(spec);
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return {};
    return text.substr(1, text.size() - 2);
}

}  // namespace Dash_url_canon
