#pragma once

struct SDL_Window;
struct _XDisplay;
typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib::detail {

// Frames sent to an X window as image requests over the display connection, instead of
// through the shared-memory frame buffer SDL gives a window. A fresh shared buffer is slow
// the first time each page of it is touched, on both sides: on a virtual machine writing a
// 1300x1040 frame into it, and the server's first read of it, each took longer than painting
// the whole window, while the connection carries the frame at the speed of a copy. A frame
// sent this way costs a copy more than through a buffer whose pages are warm (half a
// millisecond for that frame), and no frame waits for a cold one: not a window's first, nor
// the first after a resize, when SDL makes the buffer anew.
class ConnectionPresent {
public:
    ConnectionPresent() = default;
    // Usable when the window is on an X display, in 24-bit true or direct colour whose pixels
    // are the painter's own (32 bits, red in bits 16-23): then no conversion is made on
    // either side.
    explicit ConnectionPresent(SDL_Window* window);

    bool Usable() const { return display_ != nullptr; }
    // Shows an image surface of 32-bit pixels (ARGB32 or RGB24) at the window's top-left
    // corner and returns once the server has drawn it; false, having sent nothing, when not
    // usable.
    bool Send(cairo_surface_t* surface) const;

private:
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    void* visual_ = nullptr;
};

}  // namespace DuiLib::detail
