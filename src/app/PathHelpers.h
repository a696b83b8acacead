#pragma once

#include <string>
#include <string_view>

// Path and address helpers. The separator of paths is "/"; a backslash is an ordinary
// character in a file name. A text without any separator is returned whole by the name
// helpers and gives "" as parent. No length limits apply.

// The text after the last "/", cut at the first "?" or "&" that follows.
std::wstring FileNameOfPath(std::wstring_view path);
std::wstring FileNameOfUrl(std::wstring_view url);
std::string FileNameOfUrl(std::string_view url);

// The text before the last "/"; "" when there is none or it is the first character.
std::wstring ParentFolder(std::wstring_view path);

// True when the path has a "/" that is not its last character and the text after the last
// "/" equals `name` exactly.
bool LastComponentEquals(std::wstring_view path, std::wstring_view name);

// Removes `separator` from the end of the path as long as the path ends with it.
std::wstring TrimTrailingSeparators(std::wstring_view path, wchar_t separator = L'/');
