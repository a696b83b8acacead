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

// O_NONBLOCK only keeps the open from waiting on a pipe; it is taken off again, so the
// regular file that remains behaves as usual. Anything but a regular file is refused.
UniqueFd OpenRegular(const std::string& path, int flags) {
    UniqueFd fd(::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    struct stat info {};
    if (fd && (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
               ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK) != 0)) {
        fd.Reset();
    }
    return fd;
}

}  // namespace

UniqueFd OpenFileForWriting(const std::string& path, bool truncate) {
    // Truncated only once it is known to be a regular file.
    UniqueFd fd = OpenRegular(path, O_WRONLY | O_CREAT);
    if (fd && truncate && ::ftruncate(fd.Get(), 0) != 0) {
        fd.Reset();
    }
    if (fd && !truncate) {
        ::lseek(fd.Get(), 0, SEEK_END);
    }
    return fd;
}

UniqueFd OpenFileForAppending(const std::string& path) {
    return OpenRegular(path, O_WRONLY | O_CREAT | O_APPEND);
}

UniqueFd OpenRegularFileForReading(const std::string& path) {
    return OpenRegular(path, O_RDONLY);
}

UniqueFd OpenRegularFileForUpdate(const std::string& path) {
    return OpenRegular(path, O_RDWR);
}

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    const UniqueFd fd = OpenRegular(path, O_RDONLY);
    std::uint64_t size = 0, device = 0, inode = 0;
    if (!fd || !RegularFileOf(fd.Get(), size, device, inode) || size > maxBytes) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

bool TruncateFile(int fd, std::uint64_t length) {
    return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
}

bool RegularFileOf(int fd, std::uint64_t& size, std::uint64_t& device, std::uint64_t& inode) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    device = static_cast<std::uint64_t>(info.st_dev);
    inode = static_cast<std::uint64_t>(info.st_ino);
    return true;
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
