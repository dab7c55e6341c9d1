#include "e2e/harness/Xml.h"

namespace e2e {
namespace {

std::string Format(const Track& track)
{
    if (track.type == kSubtitle) return R"( mimeType="application/mp4" codecs="stpp")";
    if (track.type == kAudio) return R"( mimeType="audio/mp4" codecs="mp4a.40.2" audioSamplingRate="48000")";
    return R"( mimeType="video/mp4" codecs="avc1.42c00b")" + Attribute("width", track.width) +
           Attribute("height", track.height);
}

}  // namespace

std::string Attribute(const std::string& name, const std::string& value)
{
    return " " + name + "=\"" + value + "\"";
}

std::string Attribute(const std::string& name, int64_t value)
{
    return Attribute(name, std::to_string(value));
}

std::string DurationAttribute(const std::string& name, int64_t ms)
{
    return Attribute(name, "PT" + std::to_string(ms / 1000.0) + "S");
}

std::string Element(const std::string& name, const std::string& attributes, const std::string& children)
{
    return "<" + name + " " + attributes + ">" + children + "</" + name + ">\n";
}

std::string RepresentationElement(const Track& track, const std::string& children)
{
    return Element("Representation",
                   Attribute("id", track.id) + Attribute("bandwidth", track.bandwidth) + Format(track), children);
}

std::string MpdElement(const std::string& type, const std::string& attributes, const std::string& children)
{
    return Element("MPD",
                   R"(xmlns="urn:mpeg:dash:schema:mpd:2011" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                   R"(xmlns:cenc="urn:mpeg:cenc:2013" xmlns:dvb="urn:dvb:dash:dash-extensions:2014-1")" +
                       Attribute("type", type) + " " + attributes,
                   children);
}

}  // namespace e2e
