#pragma once

#include <string>
#include <string_view>

namespace DuiLib {

// What a control with an access key shows while Alt is held: its text with one character
// underlined, the first that matches the key in either case. A text without that letter (a
// Japanese one, say) shows the key in brackets after it, "インストール(I)", so every
// language can tell the user which key to press.
struct AccessKeyText {
    std::wstring text;
    int underline = -1;  // character index, -1 when there is no key
};

AccessKeyText MarkAccessKey(std::wstring_view text, wchar_t key);

}  // namespace DuiLib
