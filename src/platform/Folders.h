#pragma once

#include <string>

// Folders the installer works in. Every folder is returned as UTF-8 text ending in "/",
// or "" when it cannot be had.
namespace platform {

// The private per-user folder for temporary files and named objects: the first of
// $VCX_RUNTIME_DIR (for tests), $XDG_RUNTIME_DIR and /tmp/vcx-<euid>/ that is private, each
// created with mode 0700 when missing. A folder that is a symbolic link, is owned by another
// user or is open to others is passed over; "" when none is left.
std::string PrivateRuntimeFolder();

// $HOME, else the home folder of the password database.
std::string ProfileFolder();

// The base folder programs are installed into, without a final "/": /opt for root, who
// installs for every account; for any other account its own data folder, $XDG_DATA_HOME
// when that is an absolute path, else ~/.local/share. An ordinary user can thus install
// without root; /opt is not theirs to write.
std::string ProgramsFolder();

// Whether the process runs with the rights of root (started with sudo or pkexec).
bool RunsAsAdministrator();

// The folder of the running executable.
std::string ExecutableFolder();

// The full path of the running executable.
std::string ExecutablePath();

// The skin folder (layouts, pictures, Config.ini, Language.ini, catalogs, trust/): the one
// start-up chose with UseSkinFolder, else "skin_anima/" in the executable's folder.
std::string SkinFolder();
// Chosen once by start-up, before any other thread runs; a path that does not end in "/"
// gets one.
void UseSkinFolder(const std::string& folder);

}  // namespace platform
