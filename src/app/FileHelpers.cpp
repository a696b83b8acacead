#include "app/FileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "app/TextConversion.h"

namespace {

bool StatPath(std::wstring_view path, struct stat& info) {
    const std::string bytes = ToUtf8(path);
    return !bytes.empty() && ::stat(bytes.c_str(), &info) == 0;
}

}  // namespace

bool RemoveFile(std::wstring_view path) {
    const std::string bytes = ToUtf8(path);
    return !bytes.empty() && ::unlink(bytes.c_str()) == 0;
}

bool PathExists(std::wstring_view path) {
    struct stat info {};
    return StatPath(path, info);
}

bool IsFile(std::wstring_view path) {
    struct stat info {};
    return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

std::int64_t GetFileTime(std::wstring_view path) {
    struct stat info {};
    if (!StatPath(path, info) || S_ISDIR(info.st_mode)) {
        return 0;
    }
    return static_cast<std::int64_t>(info.st_mtim.tv_sec);
}

bool SetFileTime(std::wstring_view path, std::int64_t time) {
    if (!IsFile(path)) {
        return false;
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(time), 0}};
    return ::utimensat(AT_FDCWD, ToUtf8(path).c_str(), times, 0) == 0;
}

bool IsCompleteFile(std::wstring_view path, std::uint32_t size, std::int64_t time) {
    struct stat info {};
    if (!StatPath(path, info) || S_ISDIR(info.st_mode)) {
        return false;
    }
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) == time &&
           static_cast<std::uint64_t>(info.st_size) == static_cast<std::uint64_t>(size);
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
        struct stat info {};
        if (prefix.empty() || prefix.back() == '/' || ::stat(prefix.c_str(), &info) == 0) {
            continue;
        }
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}
