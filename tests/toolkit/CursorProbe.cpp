// Prints the pointer's current shape on the X display: the name the cursor theme gave it
// ("xterm", "hand2", "left_ptr"; empty for an unnamed cursor), its size, its hot spot and a
// fingerprint of its pixels, on one line. For the display tests, which cannot see the pointer
// in a screenshot.

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>
#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cursor_probe: no display\n");
        return 1;
    }
    int event = 0;
    int error = 0;
    if (!XFixesQueryExtension(display, &event, &error)) {
        std::fprintf(stderr, "cursor_probe: no XFIXES on this display\n");
        return 1;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) {
        std::fprintf(stderr, "cursor_probe: no cursor image\n");
        return 1;
    }
    std::uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < image->width * image->height; ++i) {
        hash = (hash ^ static_cast<std::uint32_t>(image->pixels[i])) * 1099511628211ull;
    }
    std::printf("name=%s size=%dx%d hot=%d,%d pixels=%016llx\n", image->name ? image->name : "",
                image->width, image->height, image->xhot, image->yhot,
                static_cast<unsigned long long>(hash));
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
