#pragma once

#include <cstdint>
#include <string>

// What the installer state's file helpers ask of a path, answered by the system. Paths are
// UTF-8; links are followed, as the helpers always did.
namespace platform {

struct FileStatus {
    bool exists = false;
    bool directory = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // seconds since the epoch
};

// An empty path, or one that cannot be looked at, does not exist.
FileStatus StatPath(const std::string& path);
// Removes a file (never a folder); false when nothing was removed.
bool UnlinkFile(const std::string& path);
// Sets the modification time, leaving the access time as it is.
bool SetModifiedTime(const std::string& path, std::int64_t seconds);
// Creates one folder with mode 0755; true also when a folder or file of that name was
// created meanwhile by someone else (the caller checks what it needs next).
bool MakeFolder(const std::string& path);

}  // namespace platform
