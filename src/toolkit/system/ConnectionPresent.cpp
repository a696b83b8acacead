#include "toolkit/system/ConnectionPresent.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <bit>

#include "toolkit/system/XConnection.h"

namespace DuiLib::detail {

namespace {

// Rows go in bands of about this many bytes: the server reads each request whole into a
// buffer of its own, which stays small and is reused instead of taking a whole frame's
// fresh memory every time.
constexpr int kBandBytes = 256 * 1024;

}  // namespace

ConnectionPresent::ConnectionPresent(SDL_Window* window) {
    const auto native = XWindowOf(window);
    if (!native) {
        return;
    }
    Display* display = native->display;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, native->window, &attributes)) {
        return;
    }
    const Visual* visual = attributes.visual;
    // Drawn with the screen's default graphics context, which is made for the default depth.
    const bool defaultDepth = attributes.screen == DefaultScreenOfDisplay(display) &&
                              attributes.depth == DefaultDepth(display, DefaultScreen(display));
    // SDL gives a direct-colour window a colour map of straight ramps: its pixels then mean
    // what a true-colour window's do, and are what SDL's own frame buffer would hold.
    const bool colourClass =
        visual && (visual->c_class == TrueColor || visual->c_class == DirectColor);
    if (!defaultDepth || attributes.depth != 24 || !colourClass || visual->red_mask != 0xff0000 ||
        visual->green_mask != 0xff00 || visual->blue_mask != 0xff) {
        return;
    }
    int formats = 0;
    XPixmapFormatValues* format = XListPixmapFormats(display, &formats);
    bool fourBytes = false;
    for (int i = 0; i < formats; ++i) {
        fourBytes = fourBytes || (format[i].depth == 24 && format[i].bits_per_pixel == 32);
    }
    if (format) {
        XFree(format);
    }
    if (!fourBytes) {
        return;
    }
    display_ = display;
    window_ = native->window;
    visual_ = attributes.visual;
}

bool ConnectionPresent::Send(cairo_surface_t* surface) const {
    if (!display_ || !surface) {
        return false;
    }
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        return false;
    }
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    if (!pixels || width <= 0 || height <= 0) {
        return false;
    }
    XImage* image = XCreateImage(display_, static_cast<Visual*>(visual_), 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels), static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 32, stride);
    if (!image) {
        return false;
    }
    // The pixels are 32-bit words in this machine's order; Xlib swaps them for a server of
    // the other order.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    if (image->bits_per_pixel != 32 || !XInitImage(image)) {
        image->data = nullptr;  // the surface's, not the image's to free
        XDestroyImage(image);
        return false;
    }
    GC context = DefaultGC(display_, DefaultScreen(display_));
    const int rows = std::max(1, kBandBytes / stride);
    for (int top = 0; top < height; top += rows) {
        XPutImage(display_, window_, context, image, 0, top, 0, top, static_cast<unsigned>(width),
                  static_cast<unsigned>(std::min(rows, height - top)));
    }
    // As a shared-memory frame is: shown once the server has it, and frames never pile up
    // in the connection faster than the server draws them.
    XSync(display_, False);
    image->data = nullptr;
    XDestroyImage(image);
    return true;
}

}  // namespace DuiLib::detail
