#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A folder of files made from bytes in memory, seen by others only when complete.
namespace platform {

struct TreeFile {
    // Relative, '/'-separated; see IsPlainRelativePath.
    std::string path;
    std::string bytes;
};

// True for a non-empty relative path of named components: no leading '/', no empty, "." or
// ".." component, no zero byte. Only such a path stays inside the folder it is joined to.
bool IsPlainRelativePath(std::string_view path);

enum class PublishOutcome { Published, AlreadyThere, Failed };

// Writes `files` (folders 0700, files 0600, nothing followed through a link) into a fresh
// sibling of `folder` and renames it to `folder`, so a reader finds either no folder or the
// whole tree. When `folder` exists already, nothing is changed and AlreadyThere is returned:
// the caller names the folder after its content, so an existing one holds the same tree
// (another copy of the program may have published it a moment earlier). Failed leaves no
// trace and names the cause in `why`; a path that is not plain fails the whole tree.
PublishOutcome PublishFileTree(const std::string& folder, const std::vector<TreeFile>& files,
                               std::string* why);

// `length` bytes of a regular file from `offset`; nullopt when the file is shorter or
// cannot be read.
std::optional<std::string> ReadFileRange(const std::string& path, std::uint64_t offset,
                                         std::size_t length);
// The size of a regular file; nullopt when it cannot be had.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);

// True when `path` is a folder (a link to one counts).
bool IsFolder(const std::string& path);

}  // namespace platform
