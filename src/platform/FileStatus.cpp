#include "platform/FileStatus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace platform {

FileStatus StatPath(const std::string& path) {
    FileStatus status;
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return status;
    }
    status.exists = true;
    status.directory = S_ISDIR(info.st_mode);
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    return status;
}

bool UnlinkFile(const std::string& path) {
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool SetModifiedTime(const std::string& path, std::int64_t seconds) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    return !path.empty() && ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool MakeFolder(const std::string& path) {
    return !path.empty() && (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST);
}

}  // namespace platform
