#pragma once

#include <cstdint>
#include <string>

// What the installer state's file helpers ask of a path, answered by the system. Paths are
// UTF-8; StatPath follows links, as the helpers always did; the others never do.
namespace platform {

struct FileStatus {
    bool exists = false;
    bool directory = false;
    bool regular = false;  // a plain file: not a link, folder, pipe or device
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // seconds since the epoch
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// An empty path, or one that cannot be looked at, does not exist.
FileStatus StatPath(const std::string& path);
// The name itself, through a descriptor opened without following a link and without
// opening what it names (a pipe never blocks): a link is reported as a link (exists, not
// regular), never as its target. Files others may plant names beside (segment files, a
// package in Downloads) are measured this way.
FileStatus StatWithoutFollowing(const std::string& path);
// Removes a file (never a folder); false when nothing was removed.
bool UnlinkFile(const std::string& path);
// Sets the modification time of a regular file, leaving the access time as it is. Done
// through a descriptor opened without following links: a link or a pipe put in the file's
// place is refused, so its target's time is never changed.
bool SetModifiedTime(const std::string& path, std::int64_t seconds);
// Creates one folder with mode 0755; true also when a folder or file of that name was
// created meanwhile by someone else (the caller checks what it needs next).
bool MakeFolder(const std::string& path);

}  // namespace platform
