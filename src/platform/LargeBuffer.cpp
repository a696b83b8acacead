#include "platform/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

LargeBuffer::LargeBuffer(std::size_t bytes) {
    if (bytes == 0) {
        return;
    }
    // Huge pages must start on their own boundary: map one more and start at the first.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (rounded < bytes) {
        return;
    }
    const std::size_t length = rounded + kHugePage;
    void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                           -1, 0);
    if (mapping == MAP_FAILED) {
        return;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(mapping);
    auto* start = reinterpret_cast<unsigned char*>((address + kHugePage - 1) & ~(kHugePage - 1));
    // Advice only: without transparent huge pages the buffer has ordinary ones.
    ::madvise(start, rounded, MADV_HUGEPAGE);
    mapping_ = mapping;
    mappingSize_ = length;
    data_ = start;
    size_ = bytes;
}

LargeBuffer::~LargeBuffer() {
    Release();
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mappingSize_(std::exchange(other.mappingSize_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappingSize_ = std::exchange(other.mappingSize_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void LargeBuffer::Release() {
    if (mapping_) {
        ::munmap(mapping_, mappingSize_);
    }
    mapping_ = nullptr;
    mappingSize_ = 0;
    data_ = nullptr;
    size_ = 0;
}

}  // namespace platform
