#pragma once

#include <cstddef>
#include <memory>
#include <string>

// Appends segment files to a package file. The bytes are copied inside the kernel where
// the file system allows it (no trip through this process, as cp does); otherwise through
// one buffer of CFStream::kMergeBlock bytes, allocated on first need.
class PackageWriter {
public:
    // Opens `package` for writing: emptied when `truncate`, else positioned at its end.
    // `kernelCopy` false always copies through the buffer.
    PackageWriter(const std::wstring& package, bool truncate, bool kernelCopy = true);
    ~PackageWriter();
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    bool IsOpen() const { return fd >= 0; }

    enum class Outcome { Appended, SegmentUnreadable, NoBuffer };
    // Appends every byte of the segment file. Write errors on the package are not
    // detected (the installer check catches an incomplete package later).
    Outcome Append(const std::wstring& segmentPath);

private:
    bool CopyInKernel(int from);

    int fd = -1;
    bool kernelCopy = true;
    std::unique_ptr<char[]> buffer;
    std::size_t bufferSize = 0;
};
