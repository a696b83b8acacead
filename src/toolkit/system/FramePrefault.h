#pragma once

#include <cstddef>
#include <thread>

namespace DuiLib::detail {

// Writes over a window's fresh frame buffer on a thread of its own, so that the memory is
// the process's before the first frame is copied in. The window system hands out that
// buffer as new shared memory, and on a virtual machine the first write to each of its
// pages costs more than the copy itself (about 25 ms for a 1300x1040 frame); done here, it
// overlaps the building of the window instead of delaying its first frame. The buffer's
// content is undefined until the first frame anyway.
//
// Finish (also the destructor) waits for the thread: call it before anything may free or
// replace the buffer.
class FramePrefault {
public:
    FramePrefault() = default;
    ~FramePrefault();
    FramePrefault(const FramePrefault&) = delete;
    FramePrefault& operator=(const FramePrefault&) = delete;

    // Starts writing `bytes` at `pixels` (after waiting for an earlier start); nothing for
    // an empty buffer.
    void Start(void* pixels, std::size_t bytes);
    void Finish();

private:
    std::thread worker_;
};

}  // namespace DuiLib::detail
