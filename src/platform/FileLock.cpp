#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {
namespace {

// A holder may remove the file between our open and our lock more than once in a row only
// when several runs race; past this the lock counts as held elsewhere.
constexpr int kAttempts = 5;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` still names the file behind `fd`.
bool NamesFile(const std::string& path, int fd) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(held, named);
}

FileLock::Outcome Fail(std::string* error, std::string text) {
    if (error) {
        *error = std::move(text);
    }
    return FileLock::Outcome::Failed;
}

}  // namespace

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::move(other.fd_);
        path_ = std::move(other.path_);
    }
    return *this;
}

FileLock::~FileLock() {
    Release();
}

FileLock::Outcome FileLock::TryAcquire(const std::string& path, std::string* error) {
    Release();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        UniqueFd fd(
            ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (!fd) {
            return Fail(error, "cannot open " + path + ": " + std::strerror(errno));
        }
        struct stat info {};
        if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            return Fail(error, path + " is not a regular file");
        }
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                return Outcome::HeldByAnother;
            }
            return Fail(error, "cannot lock " + path + ": " + std::strerror(errno));
        }
        // The holder before us removes the file as it lets go: a lock on a file that no
        // longer has the name excludes nobody, so take the one the name has now.
        if (NamesFile(path, fd.Get())) {
            fd_ = std::move(fd);
            path_ = path;
            return Outcome::Held;
        }
    }
    return Outcome::HeldByAnother;
}

void FileLock::Release() {
    if (!fd_) {
        return;
    }
    // Removed while still locked, and only when the name is still ours: whoever opens the
    // name next makes a fresh file, and whoever opened the old one sees that it lost it.
    if (NamesFile(path_, fd_.Get())) {
        ::unlink(path_.c_str());
    }
    fd_.Reset();
    path_.clear();
}

}  // namespace platform
