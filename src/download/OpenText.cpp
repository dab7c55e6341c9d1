/*
 * Takes the text given to open apart in two steps. PrepareOpenText works on its own copy: it drops
 * the ms3 prefix, cuts out the braced groups and reads the start anchors. ReadOpenOptions then
 * splits what is left at the bars, with the first part as the manifest URL and the others as
 * options. The groups have to be gone by then, because their content may itself hold a "|" and
 * would be split. A malformed group does not stop the preparation but clears `accepted`, which the
 * caller has to test.
 */
#include "download/OpenText.h"

#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashStrutil.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

constexpr size_t npos = std::string_view::npos;

// So low that the lowest Representation is chosen.
constexpr int kFastStartBitrate = 1;

void StripMs3Prefix(std::string& text)
{
    const size_t http = text.find("http");
    if (http != npos && ContainsText(std::string_view(text).substr(0, http), "ms3://")) text.erase(0, http);
}

// Whether a group may be the last thing in the text. With No, something has to follow its closing
// brace.
enum class MayEndText { No, Yes };

// Removes the group "|<name>={content}" and answers its content.
std::optional<std::string> CutGroup(PreparedOpenText& prepared, const std::string& name, MayEndText mayEndText)
{
    std::string& text = prepared.text;
    const std::string marker = "|" + name + "={";
    const size_t begin = text.find(marker);
    if (begin == npos || begin + marker.size() >= text.size()) return std::nullopt;

    const size_t contentBegin = begin + marker.size();
    // The first "}" ends the group, so the content cannot hold one. "a|COOKIE={k=v}" gives "k=v"
    // and leaves "a".
    const size_t close = text.find('}', contentBegin);
    // A group at index 0 is refused because no URL precedes it. A refused group stays in the text.
    if (close == npos || begin == 0 || (close + 1 == text.size() && mayEndText == MayEndText::No)) {
        DASH_LOG("ERROR Bad %s Param", name.c_str());
        prepared.accepted = false;
        return std::nullopt;
    }
    std::string content = text.substr(contentBegin, close - contentBegin);
    text.erase(begin, close + 1 - begin);
    return content;
}

// What follows "#<key>" or, failing that, "&<key>".
std::optional<std::string_view> AnchorValue(std::string_view anchors, const std::string& key)
{
    size_t at = anchors.find("#" + key);
    if (at == npos) at = anchors.find("&" + key);
    if (at == npos) return std::nullopt;
    // Skips the one-character sign and the key: in "#t=10&period=p1" the key "period=" gives "p1".
    return anchors.substr(at + 1 + key.size());
}

// The search starts at "#period=" or, without one, at "#t=", so a "&t=" in the query before it is
// not taken for an anchor.
void ReadAnchors(PreparedOpenText& prepared)
{
    const std::string_view text = prepared.text;
    size_t begin = text.find("#period=");
    if (begin == npos) begin = text.find("#t=");
    if (begin == npos) return;

    if (const auto rest = AnchorValue(text.substr(begin), "period=")) {
        // The id also ends at a "|", since option parts may still follow the anchors in this text.
        prepared.anchorPeriodId = rest->substr(0, rest->find_first_of("&|"));
        DASH_LOG("the m_mpdAnchorPeriodID is %s", prepared.anchorPeriodId->c_str());
    }
    if (const auto rest = AnchorValue(text.substr(begin), "t=")) {
        prepared.anchorTimeMs = w3c_fragments_temporal_parse(rest->substr(0, rest->find('&')));
        DASH_LOG("The anchor time is : %" PRId64, *prepared.anchorTimeMs);
    }
}

// A "|" at the very start of a part does not split.
std::vector<std::string_view> SplitParts(std::string_view text)
{
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        // Searching from index 1 makes "a||b" give "a" and "|b". A trailing bar adds no part.
        const size_t bar = text.find('|', 1);
        parts.push_back(text.substr(0, bar));
        text = bar == npos ? std::string_view() : text.substr(bar + 1);
    }
    return parts;
}

// Reads lists such as "500~900:1500" and "(300)(700)>900": "~" makes a range, "(" opens a group and ">" a tier.
class BitrateListReader {
public:
    explicit BitrateListReader(OpenOptions& options) : m_options(options) {}

    void Read(std::string_view list)
    {
        // Tiers count from 1 in a list with a ">" and stay 0 in one without. In "(300)(700)>900",
        // 300 is in group 1 and 700 in group 2, both of tier 1, and 900 is in tier 2.
        m_tier = ContainsText(list, ">") ? 1 : 0;
        for (size_t i = 0; i < list.size(); ++i) {
            const char c = list[i];
            const bool endsToken = ContainsText("):>~", list.substr(i, 1));
            if (c == '(') ++m_group;
            if (c == '>') ++m_tier;
            // Set before the token ends, so that the number left of "~" is already kept as the
            // start of a range. "500~900:1500" gives the range 500 to 900, then the single limit
            // 1500.
            if (c == '~') m_inRange = true;
            if (c != '(' && !endsToken) m_token += c;
            if (endsToken || i + 1 == list.size()) EndToken();
        }
    }

private:
    void EndToken()
    {
        const int bitrate = convNotEmptyDigitStringToInt(m_token);
        m_token.clear();
        // The ">" in ")>" ends an empty token. A negative result adds nothing, and a range already
        // begun still waits for its end.
        if (bitrate < 0) return;

        if (!m_inRange) {
            m_options.bitrateLimits.push_back({bitrate, m_group, m_tier});
            DASH_LOG("bitrates limit : %d", bitrate);
        } else if (m_rangeStart == kNoRangeStart) {
            m_rangeStart = bitrate;
        } else {
            m_options.bitrateRanges.emplace_back(m_rangeStart, bitrate);
            DASH_LOG("bitrates range %d ~ %d", m_rangeStart, bitrate);
            m_inRange = false;
            m_rangeStart = kNoRangeStart;
        }
    }

    static constexpr int kNoRangeStart = -1;

    OpenOptions& m_options;
    std::string m_token;
    int m_group = 0;
    int m_tier = 0;
    bool m_inRange = false;
    int m_rangeStart = kNoRangeStart;
};

// A level word anywhere in the value wins over a number, and `startBitrate` is then left as it
// was.
void ReadStartBitrate(std::string_view value, OpenOptions& options)
{
    if (ContainsText(value, "LOWEST")) {
        options.startBitrateLevel = START_BITRATE_LOWEST;
    } else if (ContainsText(value, "AVERAGE")) {
        options.startBitrateLevel = START_BITRATE_AVERAGE;
    } else if (ContainsText(value, "HIGHEST")) {
        options.startBitrateLevel = START_BITRATE_HIGHEST;
    } else {
        options.startBitrate = convNotEmptyDigitStringToInt(value);
    }
}

void ReadOption(std::string_view part, OpenOptions& options)
{
    const size_t equals = part.find('=');
    // The key keeps its "=". Without one, npos + 1 wraps to 0. Only the first "=" divides, so a
    // value may hold more of them.
    const std::string_view key = part.substr(0, equals + 1);  // empty without "="
    const std::string_view value = part.substr(key.size());
    const int number = convNotEmptyDigitStringToInt(value);

    if (key == "BITRATES=") BitrateListReader(options).Read(value);
    if (key == "UPTIMER=") options.upTimerSec = number;
    if (key == "BW_MARGIN=") options.bandwidthMargin = number;
    if (key == "STARTBITRATE=") ReadStartBitrate(value, options);
    if (key == "PROXY=") options.proxy = value;
    if (key == "USER_AGENT=") options.userAgent = value;
    if (key == "DRM_TYPE=") options.drmType = value;
    if (key == "CLIENT_ID=") options.clientId = number;
    if (key == "STARTTIME=") options.startTimeSec = number;
    // Fills in only a missing or zero start bitrate, and a later STARTBITRATE number replaces it,
    // so a nonzero number wins in either order.
    if (StartsWith(part, "FASTSTART") && options.startBitrate.value_or(0) == 0)
        options.startBitrate = kFastStartBitrate;
}

}  // namespace

PreparedOpenText PrepareOpenText(std::string text)
{
    PreparedOpenText prepared;
    prepared.text = std::move(text);
    StripMs3Prefix(prepared.text);

    // Cut before COOKIE: with a closing COOKIE group already gone, this one could end the text and
    // be refused. A "|" that opens the content is dropped.
    if (const auto content = CutGroup(prepared, "CP_PARAM", MayEndText::No))
        prepared.cpText = "CP_PARAM=" + content->substr(StartsWith(*content, "|") ? 1 : 0);
    prepared.cookie = CutGroup(prepared, "COOKIE", MayEndText::Yes);
    // Cut only to keep it out of the option parts; its content is not kept.
    CutGroup(prepared, "DRM_INFO", MayEndText::No);

    // Comes after the cuts, so that a "#t=" inside a group is not taken for an anchor.
    ReadAnchors(prepared);
    return prepared;
}

OpenOptions ReadOpenOptions(std::string_view text)
{
    const std::vector<std::string_view> parts = SplitParts(text);
    OpenOptions options;
    options.partCount = parts.size();
    // Still carries its anchors, and `partCount` includes it.
    if (!parts.empty()) options.mpdUrl = parts.front();
    for (size_t i = 1; i < parts.size(); ++i) ReadOption(parts[i], options);
    return options;
}

}  // namespace dashengine
