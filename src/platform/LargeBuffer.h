#pragma once

#include <cstddef>

namespace platform {

// Zeroed memory for a large picture (a window's frame, an effect's buffer), on huge pages
// where the system gives them for the asking, mapped as it is made: on a virtual machine,
// touching a fresh multi-megabyte buffer page by page costs more than drawing into it (25 ms
// against 0.5 for a 1300x1040 frame), and even its huge pages cost 5 to 15 ms when the first
// draw faults them in, against under 1 ms mapped in one call. Only buffers up to 64 MiB are
// mapped ahead, so that a size read from a file without the pixels to fill it takes no memory.
// Falls back to ordinary pages; empty (Data() null) when no memory is left. The memory goes
// with the object.
class LargeBuffer {
public:
    LargeBuffer() = default;
    explicit LargeBuffer(std::size_t bytes);
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    unsigned char* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    void Release();

    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Maps the whole pages inside [data, data + bytes) writable now, in one call to the system,
// instead of one fault per page at the first write: for fresh shared memory on a virtual
// machine that takes a third off the cost of the first write. The content stays as it is.
// Advice only: does nothing where the system cannot.
void MapWritableNow(void* data, std::size_t bytes);

}  // namespace platform
