// The pieces that manifests are written from. Nothing is escaped.
#pragma once

#include <cstdint>
#include <string>

#include "e2e/harness/Track.h"

namespace e2e {

// Each begins with a blank, so that they can be joined with "+".
std::string Attribute(const std::string& name, const std::string& value);
std::string Attribute(const std::string& name, int64_t value);
std::string DurationAttribute(const std::string& name, int64_t ms);

std::string Element(const std::string& name, const std::string& attributes, const std::string& children = {});
std::string RepresentationElement(const Track& track, const std::string& children);
std::string MpdElement(const std::string& type, const std::string& attributes, const std::string& children);

}  // namespace e2e
