#pragma once

#include <string>

// What `vcx-online-installer --version` prints: the version, the commit the program was
// built from and the SHA-256 of the skin carried inside `executable` (or that it carries
// none), one per line.
std::string VersionText(const std::string& executable);
