#include "platform/SharedHeap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "platform/LargeBuffer.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VCX_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VCX_OWN_ALLOCATOR 1
#endif

namespace platform {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// More would hold memory the first window does not use. (The C library raises its limits
// only for freed blocks of up to 32 MiB, and the first block below is a huge page larger.)
constexpr std::size_t kLargestPrepared = std::size_t{16} << 20;

}  // namespace

bool PrepareSharedHeap(std::size_t bytes) {
#ifdef VCX_OWN_ALLOCATOR
    (void)bytes;
    return false;
#else
    if (bytes < kHugePage || bytes > kLargestPrepared) {
        return false;
    }
    ::mallopt(M_ARENA_MAX, 1);
    // A block this large is mapped on its own. Freeing it raises the size from which blocks
    // are mapped on their own to its size, and the free space the heap keeps to twice that:
    // the next block comes from the main heap and stays with it once freed.
    void* volatile alone = std::malloc(bytes + kHugePage);
    std::free(alone);
    const std::size_t mappedAlone = ::mallinfo2().hblkhd;
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    const bool inHeap = block != nullptr && ::mallinfo2().hblkhd == mappedAlone;
    if (inHeap) {
        const auto begin = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t end = (begin + bytes) & ~(kHugePage - 1);
        if (first < end) {
            // Advice only: without transparent huge pages the heap keeps ordinary ones.
            ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
        }
        MapWritableNow(block, bytes);
    }
    std::free(block);
    return inHeap;
#endif
}

}  // namespace platform
