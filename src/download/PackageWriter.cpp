#include "download/PackageWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "app/TextConversion.h"
#include "download/FStream.h"

namespace {

// Largest single kernel copy request; the loop goes on until the end of the segment.
constexpr std::size_t kKernelChunk = std::size_t{1} << 30;

}  // namespace

PackageWriter::PackageWriter(const std::wstring& package, bool truncate, bool kernelCopy)
    : kernelCopy(kernelCopy) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    fd = ::open(ToUtf8(package).c_str(), flags, 0644);
    if (fd >= 0 && !truncate) {
        ::lseek(fd, 0, SEEK_END);
    }
}

PackageWriter::~PackageWriter() {
    if (fd >= 0) {
        ::close(fd);
    }
}

PackageWriter::Outcome PackageWriter::Append(const std::wstring& segmentPath) {
    const int from = ::open(ToUtf8(segmentPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        return Outcome::SegmentUnreadable;
    }
    bool copied = kernelCopy && CopyInKernel(from);
    Outcome outcome = Outcome::Appended;
    if (!copied) {
        if (!buffer) {
            buffer.reset(new (std::nothrow) char[CFStream::kMergeBlock]);
            bufferSize = buffer ? CFStream::kMergeBlock : 0;
        }
        if (!buffer) {
            std::printf("merge: cannot allocate %zu bytes\n", CFStream::kMergeBlock);
            std::fflush(stdout);
            outcome = Outcome::NoBuffer;
        } else {
            CopyThroughBuffer(from);
        }
    }
    ::close(from);
    return outcome;
}

// False, with nothing copied, when the file system cannot copy between these files; then
// the buffer is used, for this and every later segment.
bool PackageWriter::CopyInKernel(int from) {
    for (bool first = true;; first = false) {
        const ssize_t n = ::copy_file_range(from, nullptr, fd, nullptr, kKernelChunk, 0);
        if (n > 0) {
            continue;
        }
        if (n == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if (first && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                      errno == EOPNOTSUPP || errno == EBADF)) {
            kernelCopy = false;
            return false;
        }
        return true;  // a read or write error ends this segment, as a failed stream would
    }
}

bool PackageWriter::CopyThroughBuffer(int from) {
    for (;;) {
        const ssize_t n = ::read(from, buffer.get(), bufferSize);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t written = ::write(fd, buffer.get() + done, static_cast<std::size_t>(n - done));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            done += written;
        }
    }
}
