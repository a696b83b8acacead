#pragma once

#include <string>

// Folders the installer works in. Every folder is returned as UTF-8 text ending in "/",
// or "" when it cannot be had.
namespace platform {

// The private per-user folder for temporary files and named objects: $VCX_RUNTIME_DIR (for
// tests), else $XDG_RUNTIME_DIR, else /tmp/vcx-<uid>/ created with mode 0700. Refused ("")
// when the folder is a symbolic link, is owned by another user, or is open to others.
std::string PrivateRuntimeFolder();

// $HOME, else the home folder of the password database.
std::string ProfileFolder();

// The folder of the running executable.
std::string ExecutableFolder();

// The full path of the running executable.
std::string ExecutablePath();

}  // namespace platform
