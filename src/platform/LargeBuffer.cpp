#include "platform/LargeBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Mapped as made up to this size (a 4K screen's frame is 32 MiB): beyond it, a size read from
// a file that has no pixels to fill it must not take that memory before the reading fails.
constexpr std::size_t kMapAheadLimit = std::size_t{64} << 20;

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
    if (rounded <= kMapAheadLimit) {
        MapWritableNow(start, rounded);
    }
    mapping_ = mapping;
    mappingSize_ = length;
    data_ = start;
    size_ = bytes;
}

void MapWritableNow(void* data, std::size_t bytes) {
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    if (pageSize <= 0 || !data || bytes > UINTPTR_MAX - begin) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + bytes) / page * page;
    if (first < end) {
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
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
