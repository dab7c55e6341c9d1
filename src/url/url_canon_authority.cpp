// The canonicalisers of all that stands before a URL's path.
#include "url/url_canon_authority.h"

#include <algorithm>
#include <string>
#include <utility>

#include "url/url_canon_chars.h"

namespace Dash_url_canon {
namespace {

using Family = CanonHostInfo::Family;

// Table entries with a special meaning; other values are the byte to write. This one must stay 0,
// because IsSchemeText uses the looked-up character as a truth value. The other cannot clash with
// a mapped character, as those are ASCII.
constexpr uint8_t kNotAllowed = 0;
constexpr uint8_t kAllowedEscaped = 0xFF;

// Maps letters to lower case, and digits and the given punctuation to themselves.
constexpr ByteTable LowerCaseTable(std::string_view punctuation)
{
    ByteTable table;
    for (std::string_view allowed : {kLetters, kDigits, punctuation})
        for (char c : allowed) table.Set(c, ToLowerAscii(c));
    return table;
}

constexpr ByteTable kSchemeCanonical = LowerCaseTable("+-.");

// Characters with kAllowedEscaped leave the host valid but are written as escapes: "a b" becomes
// "a%20b". The "%" is in neither list, so one that starts no escape makes the host invalid.
constexpr ByteTable kHostCharLookup = [] {
    ByteTable table = LowerCaseTable("+-.:[]_");
    table.SetEach(" !\"#$&'()*,<=>@`{|}", kAllowedEscaped);
    return table;
}();

constexpr std::pair<std::string_view, int> kDefaultPorts[] = {
    {"http", 80}, {"https", 443}, {"ftp", 21}, {"gopher", 70}, {"ws", 80}, {"wss", 443},
};

bool AppendSchemeChar(char c, bool isFirst, CanonOutput& output)
{
    const char canonical = CanonicalSchemeChar(c);
    // Digits and "+-." are in the table but may not come first, so "3gp" is refused for its "3",
    // which is then written as an escape.
    const bool allowed = isFirst ? canonical >= 'a' && canonical <= 'z' : canonical != kNotAllowed;
    if (allowed)
        output.push_back(canonical);
    else if (c == '%')
        output.push_back(c);  // or the escapes of a refused scheme would multiply each time it is read
    else
        AppendUTF8EscapedChar(c, output);
    return allowed;
}

Component AppendUserInfoPart(std::string_view text, CanonOutput& output)
{
    const int begin = output.length();
    AppendStringOfType(text, kUserInfoChar, output);
    return output.Since(begin);
}

// A byte beyond ASCII passes unjudged.
bool AppendHostChar(char c, CanonOutput& output)
{
    if (!IsAscii(c)) {
        output.push_back(c);
        return true;
    }
    const uint8_t entry = kHostCharLookup[c];
    if (entry == kNotAllowed || entry == kAllowedEscaped)
        AppendEscapedChar(c, output);
    else
        output.push_back(static_cast<char>(entry));
    // Both special entries were escaped above, but just one of them makes the host invalid.
    return entry != kNotAllowed;
}

// Decodes escapes and folds case. A "%" that starts no escape is refused like any other forbidden character.
bool DoSimpleHost(std::string_view host, CanonOutput& output)
{
    // A bad character does not stop the loop, so the output holds the whole host even when it is
    // refused.
    bool valid = true;
    while (!host.empty()) {
        // Decoding comes before the table lookup, so an escaped letter is folded too: "%41" is
        // read as "A" and written as "a".
        const std::optional<char> decoded = DecodeEscaped(host);
        valid &= AppendHostChar(decoded.value_or(host.front()), output);
        host.remove_prefix(decoded ? kEscapeLength : 1);
    }
    return valid;
}

// For a host that is, or whose escapes may be, more than ASCII. Such a name would need IDN, so it is refused.
bool DoComplexHost(std::string_view host, bool hasEscapes, CanonOutput& output)
{
    if (!hasEscapes) {
        AppendInvalidNarrowString(host, output);
        return false;
    }
    const int begin = output.length();
    // Escapes may hide bytes beyond ASCII, which shows once they are decoded. If the decoded text
    // is plain ASCII, the host is as good as one written without escapes.
    if (!DoSimpleHost(host, output)) return false;
    const std::string_view unescaped = output.view().substr(begin);
    if (IsAllAscii(unescaped)) return true;

    // A copy is needed, since `unescaped` looks into the output that is about to be cut back and
    // written again.
    const std::string refused(unescaped);
    output.set_length(begin);
    AppendInvalidNarrowString(refused, output);
    return false;
}

bool AppendHostName(std::string_view host, CanonOutput& output)
{
    const bool hasEscapes = host.find('%') != std::string_view::npos;
    return hasEscapes || !IsAllAscii(host) ? DoComplexHost(host, hasEscapes, output) : DoSimpleHost(host, output);
}

// If the name that was written from `begin` on is an IP address, puts that address's canonical form in its place.
void RewriteAsAddress(int begin, CanonOutput& output, CanonHostInfo& info)
{
    RawCanonOutput<64> address;
    CanonicalizeIPAddress(output.view(), output.Since(begin), address, info);
    // The name stays as written, and so does the family set in `info`, by which CanonicalizeHost
    // decides.
    if (!info.IsIPAddress()) return;
    output.set_length(begin);
    output.Append(address.view());
}

}  // namespace

char CanonicalSchemeChar(char c)
{
    return static_cast<char>(kSchemeCanonical[c]);
}

bool IsSchemeText(std::string_view text)
{
    const auto isLetter = [](char c) { return CanonicalSchemeChar(c) >= 'a' && CanonicalSchemeChar(c) <= 'z'; };
    // The empty test must come first, since front() needs a character. all_of takes the canonical
    // character as its verdict: 0 means not allowed.
    return !text.empty() && isLetter(text.front()) && std::all_of(text.begin(), text.end(), CanonicalSchemeChar);
}

bool CanonicalizeScheme(std::string_view spec, Component scheme, CanonOutput& output, Component& outScheme)
{
    const int begin = output.length();
    bool valid = true;
    // The output's length tells whether a character is the first, as each one writes something.
    // Refused characters do not end the loop, so the whole scheme is kept in the output.
    for (char c : scheme.In(spec)) valid &= AppendSchemeChar(c, output.length() == begin, output);
    // Measured before the colon is added, so the component leaves it out: "HTTP" is written as
    // "http:" and the component covers 4 characters.
    outScheme = output.Since(begin);
    output.push_back(':');
    return valid;
}

bool CanonicalizeUserInfo(std::string_view usernameSource, Component username, std::string_view passwordSource,
                          Component password, CanonOutput& output, Component& outUsername, Component& outPassword)
{
    outUsername.reset();
    outPassword.reset();
    // With neither part there is no "@". An empty password loses its colon, so "user:" gives
    // "user@"; a password alone gives ":pw@" with an empty username component.
    if (!username.is_nonempty() && !password.is_nonempty()) return true;

    outUsername = AppendUserInfoPart(username.In(usernameSource), output);
    if (password.is_nonempty()) {
        output.push_back(':');
        outPassword = AppendUserInfoPart(password.In(passwordSource), output);
    }
    output.push_back('@');
    return true;
}

bool CanonicalizeHost(std::string_view spec, Component host, CanonOutput& output, Component& outHost)
{
    const CanonHostInfo info = CanonicalizeHostVerbose(spec, host, output);
    outHost = info.out_host;
    return info.family != Family::Broken;
}

CanonHostInfo CanonicalizeHostVerbose(std::string_view spec, Component host, CanonOutput& output)
{
    CanonHostInfo info;
    if (!host.is_nonempty()) return info;

    const int begin = output.length();
    // An address is looked for only in a name that passed. A refused one is marked Broken, and its
    // escaped text still ends up in out_host.
    if (AppendHostName(host.In(spec), output))
        RewriteAsAddress(begin, output, info);
    else
        info.family = Family::Broken;
    // Taken last, because rewriting the name as an address can change its length.
    info.out_host = output.Since(begin);
    return info;
}

int DefaultPortForScheme(std::string_view scheme)
{
    // The comparison is exact, so the scheme must be in lower case already.
    for (const auto& [name, port] : kDefaultPorts)
        if (name == scheme) return port;
    return Dash_url_parse::kPortUnspecified;
}

bool CanonicalizePort(std::string_view spec, Component port, int defaultPort, CanonOutput& output, Component& outPort)
{
    const int number = Dash_url_parse::ParsePort(spec, port);
    outPort.reset();
    // A port equal to the scheme's default is left out, so that a URL with it and one without it
    // get the same text: 443 under https writes nothing, and outPort stays unset.
    if (number == Dash_url_parse::kPortUnspecified || number == defaultPort) return true;

    const bool valid = number != Dash_url_parse::kPortInvalid;
    output.push_back(':');
    // Taken after the colon, so the component covers the digits alone: 8080 with the default 80
    // writes ":8080" and gives a component of 4 characters. An invalid port is written from its
    // source text.
    const int begin = output.length();
    if (valid)
        AppendNumber(number, 10, output);
    else
        AppendInvalidNarrowString(port.In(spec), output);
    outPort = output.Since(begin);
    return valid;
}

}  // namespace Dash_url_canon
