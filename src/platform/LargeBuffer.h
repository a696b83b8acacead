#pragma once

#include <cstddef>

namespace platform {

// Zeroed memory for a large picture (a window's frame, an effect's buffer), on huge pages
// where the system gives them for the asking: on a virtual machine, touching a fresh
// multi-megabyte buffer page by page costs more than drawing into it (25 ms against 0.5 for
// a 1300x1040 frame). Falls back to ordinary pages; empty (Data() null) when no memory is
// left. The memory goes with the object.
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

}  // namespace platform
