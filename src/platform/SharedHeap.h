#pragma once

#include <cstddef>

namespace platform {

// The first window is made by several threads at once (fonts, pictures, the window itself).
// Each would get a heap of its own, grown one page fault at a time, and on a virtual machine a
// fault costs about 12 us: the thousand or so of them took 6 to 9 ms on the way to the first
// frame. After this call every thread allocates from the one main heap, whose first `bytes`
// are mapped now, in one call, on huge pages where the system gives them; they stay with the
// heap when freed. Call it before any other thread starts. Returns whether the heap was
// mapped ahead; false (and nothing changed) under a sanitizer, which brings its own allocator.
bool PrepareSharedHeap(std::size_t bytes);

}  // namespace platform
