#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/UniqueFd.h"

// Opening files in folders someone else may control. A program run as root with a user's
// HOME or XDG_STATE_HOME (as `sudo -E` leaves them) must not follow that user's links, block
// on a FIFO, read a device without end or write into a file the user made. So the path is
// walked one folder at a time from "/" without following links, and every step is checked
// on the descriptor it opened, never again by name.
namespace platform {

// Opens the folder `path` (absolute, without "..") for use with the *at calls. Each folder on
// the way must be a real folder (no symbolic link), belong to this user or to root, and be
// writable by nobody else, unless it is sticky (as /tmp is: nobody can replace another's
// entry there). Missing folders are made with mode 0700 when `create`. Invalid on refusal,
// with the cause in one line in `why`.
UniqueFd OpenOwnedFolder(const std::filesystem::path& path, bool create, std::string& why);

// Opens (creating with `mode` when missing) the file `name` of the folder `folder` for
// reading and appending, without following a link and without blocking (a FIFO never
// hangs the caller). Refused unless it is a regular file of this user with one name only
// (a hard link may point at a file the user should not reach). `shownPath` names it in `why`.
UniqueFd OpenOwnedFile(int folder, const std::string& name, unsigned mode,
                       const std::string& shownPath, std::string& why);

// At most the last `cap` bytes of the open file `fd`; nullopt on a read error. Read through
// the descriptor, so what was checked is what is read.
std::optional<std::string> ReadTail(int fd, std::size_t cap);

}  // namespace platform
