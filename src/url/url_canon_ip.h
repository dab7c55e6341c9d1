// Recognises hosts that are IP addresses and writes each address in its one canonical form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "url/url_canon_output.h"

namespace Dash_url_canon {

struct CanonHostInfo {
    enum class Family {
        Neutral,  // a host name, or no host
        Broken,   // a bad name, or an address that is malformed or out of range
        IPv4,
        IPv6,
    };

    Family family = Family::Neutral;
    int num_ipv4_components = 0;  // how many dotted numbers an IPv4 host was written with
    Component out_host;

    bool IsIPAddress() const { return family == Family::IPv4 || family == Family::IPv6; }
};

// Both in network order.
using IPv4Address = std::array<uint8_t, 4>;
using IPv6Address = std::array<uint8_t, 16>;

// False for a host name. Writes only if the host is a sound address, that is if `info.IsIPAddress()`.
bool CanonicalizeIPAddress(std::string_view spec, Component host, CanonOutput& output, CanonHostInfo& info);

// Splits a host at its dots; false unless it has the shape of an IPv4 address. Parts that it lacks are absent.
bool FindIPv4Components(std::string_view spec, Component host, std::array<Component, 4>& parts);
// Takes one to four decimal, octal or hexadecimal numbers, the last of which fills all the remaining bytes.
CanonHostInfo::Family IPv4AddressToNumber(std::string_view spec, Component host, IPv4Address& address, int& partCount);
// The host includes its brackets.
bool IPv6AddressToNumber(std::string_view spec, Component host, IPv6Address& address);

// What a host of the form "[...]" encloses.
std::optional<std::string_view> InsideBrackets(std::string_view spec, Component host);

}  // namespace Dash_url_canon
