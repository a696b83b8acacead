#include "app/FileHelpers.h"

#include "app/TextConversion.h"
#include "platform/FileStatus.h"

namespace {

platform::FileStatus Status(std::wstring_view path) {
    return platform::StatPath(ToUtf8(path));
}

}  // namespace

bool RemoveFile(std::wstring_view path) {
    return platform::UnlinkFile(ToUtf8(path));
}

bool PathExists(std::wstring_view path) {
    return Status(path).exists;
}

bool IsFile(std::wstring_view path) {
    const platform::FileStatus status = Status(path);
    return status.exists && !status.directory;
}

std::int64_t GetFileTime(std::wstring_view path) {
    const platform::FileStatus status = Status(path);
    return status.exists && !status.directory ? status.modified : 0;
}

bool SetFileTime(std::wstring_view path, std::int64_t time) {
    return IsFile(path) && platform::SetModifiedTime(ToUtf8(path), time);
}

// A link or a pipe under the package's name is never a downloaded package, whatever its
// target looks like.
bool IsCompleteFile(std::wstring_view path, std::uint32_t size, std::int64_t time) {
    const platform::FileStatus status = platform::StatWithoutFollowing(ToUtf8(path));
    return status.regular && status.modified == time &&
           status.size == static_cast<std::uint64_t>(size);
}

bool CreateDirectories(std::wstring_view path) {
    std::string bytes = ToUtf8(path);
    if (bytes.empty() || bytes.find_first_not_of('/') == std::string::npos) {
        return false;
    }
    if (bytes.back() != '/') {
        bytes += '/';
    }
    for (std::size_t slash = bytes.find('/', 1); slash != std::string::npos;
         slash = bytes.find('/', slash + 1)) {
        const std::string prefix = bytes.substr(0, slash);
        if (prefix.empty() || prefix.back() == '/' || platform::StatPath(prefix).exists) {
            continue;
        }
        if (!platform::MakeFolder(prefix)) {
            return false;
        }
    }
    return true;
}
