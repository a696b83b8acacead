#pragma once

#include <optional>
#include <string>
#include <string_view>

// The SHA-256 a remote configuration names for a package under `key`: 64 hex digits in any
// case (blanks around them ignored), returned in lower case to compare with
// platform::FileSha256. nullopt for an empty value, and for a malformed one, which counts
// as no value and is written to the installer log under `key`.
std::optional<std::string> ParsePackageSha256(std::string_view key, std::string_view value);
