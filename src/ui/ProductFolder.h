#pragma once

#include <string>
#include <string_view>

// Where the product goes: the chosen folder followed by the product's own folder
// (`defaultDirName`, e.g. "/VeltranoCorvexa"), unless the chosen folder already is one of
// that name. Separators are "/"; a backslash is an ordinary character.

// Doubled separators become one and trailing ones go ("/" itself becomes "").
std::wstring NormaliseFolder(std::wstring_view path);

// For a typed folder: normalised first, then extended unless its last component is the
// product folder's name.
std::wstring TypedInstallFolder(std::wstring_view path, std::wstring_view defaultDirName);

// For a folder chosen in the browser: one whose last component is the product folder's
// name is taken as chosen; any other is normalised and extended.
std::wstring ChosenInstallFolder(std::wstring_view path, std::wstring_view defaultDirName);

// Whether the folder can be handed to the product's installer on its command line: no
// double quote (it would end the quoted argument) and no control character.
bool IsPassableFolder(std::wstring_view path);
