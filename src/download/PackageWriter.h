#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/UniqueFd.h"

// Appends segment files to a package file. The bytes are copied inside the kernel where
// the file system allows it (no trip through this process, as cp does); otherwise through
// one buffer of CFStream::kMergeBlock bytes, allocated on first need.
class PackageWriter {
public:
    // Opens `package` (a regular file, never through a link) for writing: emptied when
    // `truncate`, else positioned at its end.
    // `kernelCopy` false always copies through the buffer.
    PackageWriter(const std::wstring& package, bool truncate, bool kernelCopy = true);
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    bool IsOpen() const { return fd.Valid(); }

    enum class Outcome { Appended, SegmentUnreadable, NoBuffer, WriteFailed };
    // Appends every byte of the segment file. SegmentUnreadable also when the name is a link,
    // a pipe or a device instead of a regular file. WriteFailed when a read or a write
    // failed (a full disk, a file-size limit): then the package holds an unknown part of it.
    Outcome Append(const std::wstring& segmentPath);
    // Closes the package; false when the close reports a write that failed late.
    bool Close() { return fd.Close(); }

private:
    bool CopyInKernel(int from, bool& copied);

    platform::UniqueFd fd;
    bool kernelCopy = true;
    std::unique_ptr<char[]> buffer;
    std::size_t bufferSize = 0;
};
