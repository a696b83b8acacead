#include "download/PackageWriter.h"

#include <cstdio>
#include <new>

#include "app/TextConversion.h"
#include "download/FStream.h"
#include "platform/FileDescriptors.h"

PackageWriter::PackageWriter(const std::wstring& package, bool truncate, bool kernelCopy)
    : fd(platform::OpenFileForWriting(ToUtf8(package), truncate)), kernelCopy(kernelCopy) {}

PackageWriter::Outcome PackageWriter::Append(const std::wstring& segmentPath) {
    const platform::UniqueFd from(platform::OpenRegularFileForReading(ToUtf8(segmentPath)));
    if (!from) {
        return Outcome::SegmentUnreadable;
    }
    bool copied = false;
    if (kernelCopy && !CopyInKernel(from.Get(), copied)) {
        return Outcome::WriteFailed;
    }
    if (copied) {
        return Outcome::Appended;
    }
    if (!buffer) {
        buffer.reset(new (std::nothrow) char[CFStream::kMergeBlock]);
        bufferSize = buffer ? CFStream::kMergeBlock : 0;
    }
    if (!buffer) {
        std::printf("merge: cannot allocate %zu bytes\n", CFStream::kMergeBlock);
        std::fflush(stdout);
        return Outcome::NoBuffer;
    }
    return platform::CopyThroughBuffer(from.Get(), fd.Get(), buffer.get(), bufferSize)
               ? Outcome::Appended
               : Outcome::WriteFailed;
}

// `copied` false, with nothing copied, when the file system cannot copy between these
// files; then the buffer is used, for this and every later segment. False on a read or
// write error.
bool PackageWriter::CopyInKernel(int from, bool& copied) {
    switch (platform::CopyInKernel(from, fd.Get())) {
        case platform::KernelCopyResult::Copied:
            copied = true;
            return true;
        case platform::KernelCopyResult::Unsupported:
            kernelCopy = false;
            copied = false;
            return true;
        case platform::KernelCopyResult::Failed:
            break;
    }
    return false;
}
