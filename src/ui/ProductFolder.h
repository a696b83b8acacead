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

// Why a typed folder cannot be installed into.
enum class FolderRefusal {
    None,
    Unpassable,    // a quote or control character (see IsPassableFolder)
    NotAbsolute,   // relative to nothing the user chose
    NotAFolder,    // a file is in the way
    CannotCreate,  // a missing folder could not be made
    NotWritable,   // this account may not write there
};

// The folder the product goes into for what the user typed, created and checked; or, when
// it cannot be used, why, with `cause` naming the path and the system's reason for the log.
// A folder is never swapped for another: the user decides where the product goes.
struct InstallFolderCheck {
    std::wstring folder;
    FolderRefusal refusal = FolderRefusal::None;
    std::string cause;
};
InstallFolderCheck PrepareInstallFolder(std::wstring_view typed, std::wstring_view defaultDirName);
