// ISO 639 language codes, as far as the host's language preferences need them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace dashengine {

inline constexpr size_t kLanguageCodeSize = 8;

// Converts the ISO 639-2 code that `alpha3` begins with. `alpha2` holds kLanguageCodeSize bytes and is left alone
// when the answer is false.
bool LanguageAlpha3ToAlhpa2(const char* alpha3, char* alpha2);

// The two-letter code of a preference of two or three letters, and nullopt for any other length. Three unknown letters
// give the empty code, which matches every language.
std::optional<std::string> LanguageCodeOf(const std::string& preference);

}  // namespace dashengine
