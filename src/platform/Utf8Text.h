#pragma once

#include <string>
#include <string_view>

// UTF-8 and wide text, converted so that a bad sequence is dropped rather than failing the
// whole text: for texts from skin files and the keyboard, and for the code-page calls, which
// behave that way too.
namespace platform {

std::string NarrowText(std::wstring_view text);
std::wstring WideText(std::string_view bytes);

}  // namespace platform
