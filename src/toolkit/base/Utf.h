#pragma once

#include <boost/locale/encoding_utf.hpp>
#include <string>
#include <string_view>

// UTF-8 <-> wide for the toolkit's own use (layout text, Pango, file names). Invalid bytes
// are skipped rather than failing: the text comes from skin files and the keyboard.
namespace DuiLib {

inline std::string Narrow(std::wstring_view text) {
    return boost::locale::conv::utf_to_utf<char>(text.data(), text.data() + text.size());
}

inline std::wstring Widen(std::string_view text) {
    return boost::locale::conv::utf_to_utf<wchar_t>(text.data(), text.data() + text.size());
}

}  // namespace DuiLib
