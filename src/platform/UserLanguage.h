#pragma once

#include <string>

namespace platform {

// The ISO 639 language of the user's locale: the language part of the first set of
// LC_ALL, LC_MESSAGES and LANG ("ja_JP.UTF-8" gives "ja"), lower-cased, at most 8
// characters. "C" and "POSIX" are English. "" when nothing usable is set.
std::string UserLanguageCode();

}  // namespace platform
