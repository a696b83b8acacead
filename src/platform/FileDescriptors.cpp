#include "platform/FileDescriptors.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// Largest single kernel copy request; the loop goes on until the end of the file.
constexpr std::size_t kKernelChunk = std::size_t{1} << 30;

}  // namespace

UniqueFd OpenFileForWriting(const std::string& path, bool truncate) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (truncate ? O_TRUNC : 0);
    UniqueFd fd(::open(path.c_str(), flags, 0644));
    if (fd && !truncate) {
        ::lseek(fd.Get(), 0, SEEK_END);
    }
    return fd;
}

UniqueFd OpenFileForAppending(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644));
    struct stat info {};
    if (fd && (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))) {
        fd.Reset();
    }
    return fd;
}

UniqueFd OpenFileForReading(const std::string& path) {
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

bool WriteAllBytes(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

KernelCopyResult CopyInKernel(int from, int to) {
    for (bool first = true;; first = false) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, kKernelChunk, 0);
        if (n > 0) {
            continue;
        }
        if (n == 0) {
            return KernelCopyResult::Copied;
        }
        if (errno == EINTR) {
            continue;
        }
        if (first && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                      errno == EBADF)) {
            return KernelCopyResult::Unsupported;
        }
        return KernelCopyResult::Failed;
    }
}

bool CopyThroughBuffer(int from, int to, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(from, buffer, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0;
        }
        if (!WriteAllBytes(to, buffer, static_cast<std::size_t>(n))) {
            return false;
        }
    }
}

int OpenSocket(int family, int type, int protocol) {
    return ::socket(family, type | SOCK_CLOEXEC, protocol);
}

void ShutdownSocket(int socket) {
    ::shutdown(socket, SHUT_RDWR);
}

int CloseSocket(int socket) {
    return ::close(socket);  // owned by the transfer library, see the header
}

}  // namespace platform
