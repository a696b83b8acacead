#pragma once

#include <string>

namespace DuiLib {

// The clipboard (Ctrl+C, Ctrl+X, Ctrl+V) and the X primary selection (what is selected, for a
// middle click elsewhere). Without a display both stay inside the process.
void SetClipboardText(const std::wstring& text);
std::wstring GetClipboardText();
void SetPrimarySelectionText(const std::wstring& text);
std::wstring GetPrimarySelectionText();

}  // namespace DuiLib
