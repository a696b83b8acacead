#include "platform/FileStatus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/UniqueFd.h"

namespace platform {

namespace {

FileStatus FromStat(const struct stat& info) {
    FileStatus status;
    status.exists = true;
    status.directory = S_ISDIR(info.st_mode);
    status.regular = S_ISREG(info.st_mode);
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
    return status;
}

}  // namespace

FileStatus StatPath(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return {};
    }
    return FromStat(info);
}

FileStatus StatWithoutFollowing(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    // O_PATH opens the name only: a link itself, a pipe without waiting for a writer.
    const UniqueFd fd(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.Get(), &info) != 0) {
        return {};
    }
    return FromStat(info);
}

bool UnlinkFile(const std::string& path) {
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool SetModifiedTime(const std::string& path, std::int64_t seconds) {
    if (path.empty()) {
        return false;
    }
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    return ::futimens(fd.Get(), times) == 0;
}

bool MakeFolder(const std::string& path) {
    return !path.empty() && (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST);
}

}  // namespace platform
