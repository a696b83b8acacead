#pragma once

#include <string>
#include <string_view>

// The one place where wide text and 8-bit text meet. Paths reach the file system only as
// UTF-8 (never construct a std::filesystem::path from a std::wstring: that converts through
// the C locale).

// UTF-8 of the text; on a conversion error the converter's message and a line end go to
// the standard error stream and the result is "".
std::string ToUtf8(std::wstring_view text);
// Wide text of UTF-8 bytes; same error rule.
std::wstring FromUtf8(std::string_view bytes);

// Through the system's ANSI code page, which is UTF-8 on this platform. Like the code-page
// calls, characters that cannot be converted are dropped rather than failing the whole
// text; "" when nothing is left.
std::string ToAnsi(std::wstring_view text);
std::wstring FromAnsi(std::string_view bytes);
