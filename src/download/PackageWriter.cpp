#include "download/PackageWriter.h"

#include <cstdio>
#include <new>

#include "app/TextConversion.h"
#include "download/FStream.h"
#include "platform/FileDescriptors.h"

PackageWriter::PackageWriter(const std::wstring& package, bool truncate, bool kernelCopy)
    : fd(platform::OpenFileForWriting(ToUtf8(package), truncate)), kernelCopy(kernelCopy) {}

PackageWriter::~PackageWriter() {
    platform::CloseDescriptor(fd);
}

PackageWriter::Outcome PackageWriter::Append(const std::wstring& segmentPath) {
    const int from = platform::OpenFileForReading(ToUtf8(segmentPath));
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
            platform::CopyThroughBuffer(from, fd, buffer.get(), bufferSize);
        }
    }
    platform::CloseDescriptor(from);
    return outcome;
}

// False, with nothing copied, when the file system cannot copy between these files; then
// the buffer is used, for this and every later segment. A read or write error ends the
// segment, as a failed stream would.
bool PackageWriter::CopyInKernel(int from) {
    if (platform::CopyInKernel(from, fd) == platform::KernelCopyResult::Unsupported) {
        kernelCopy = false;
        return false;
    }
    return true;
}
