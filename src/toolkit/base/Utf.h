#pragma once

#include <string>
#include <string_view>

#include "platform/Utf8Text.h"

// UTF-8 <-> wide for the toolkit's own use (layout text, Pango, file names). Invalid bytes
// are skipped rather than failing: the text comes from skin files and the keyboard.
namespace DuiLib {

inline std::string Narrow(std::wstring_view text) {
    return platform::NarrowText(text);
}

inline std::wstring Widen(std::string_view text) {
    return platform::WideText(text);
}

}  // namespace DuiLib
