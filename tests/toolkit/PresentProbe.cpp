// Frames shown in a toolkit window on a real X display, read back from the server by a
// connection of its own: every pixel must be the one painted, in windows of several sizes
// (one band of rows and many, widths of any parity), frame after frame. Run on a display by
// xvfb_present_test.py.
#include <SDL.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "toolkit/UIlib.h"
#include "toolkit/system/ConnectionPresent.h"

// Last: Xlib's macros (None, Bool, Status) would rename what the headers above declare.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace DuiLib;

class PlainWindow : public CWindowWnd {
public:
    const wchar_t* GetWindowClassName() const override { return L"PresentProbe"; }
};

// A different colour at every pixel and in every frame, with alpha that must not matter.
std::uint32_t Painted(int x, int y, int frame) {
    const auto hash = static_cast<std::uint32_t>(x * 73856093) ^
                      static_cast<std::uint32_t>(y * 19349663) ^
                      static_cast<std::uint32_t>(frame * 83492791);
    return (hash & 0xffffffu) | ((hash >> 7) & 0xff000000u);
}

cairo_surface_t* Frame(int width, int height, int frame) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            row[x] = Painted(x, y, frame);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

unsigned long XWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11
               ? info.info.x11.window
               : 0;
}

// The first pixel the server shows otherwise than painted, as text; empty when all match.
std::string FirstDifference(Display* reader, unsigned long window, int width, int height,
                            int frame) {
    XImage* shown = XGetImage(reader, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!shown) {
        return "the window could not be read";
    }
    std::string difference;
    for (int y = 0; y < height && difference.empty(); ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(shown, x, y) & 0xffffffUL;
            const unsigned long painted = Painted(x, y, frame) & 0xffffffu;
            if (pixel != painted) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d) shows %06lx, painted %06lx", x, y, pixel,
                              painted);
                difference = text;
                break;
            }
        }
    }
    XDestroyImage(shown);
    return difference;
}

struct Size {
    int width;
    int height;
};

class PresentProbe : public ::testing::TestWithParam<Size> {};

TEST_P(PresentProbe, EveryFrameShowsEveryPixelAsPainted) {
    const auto [width, height] = GetParam();
    PlainWindow window;
    ASSERT_NE(window.Create(nullptr, L"present probe", UI_WNDSTYLE_DIALOG, 0, 0, 0, width, height),
              nullptr);
    window.ShowWindow(true, true);
    int shownWidth = 0;
    int shownHeight = 0;
    SDL_GetWindowSize(window.GetSDLWindow(), &shownWidth, &shownHeight);
    ASSERT_EQ(shownWidth, width);
    ASSERT_EQ(shownHeight, height);
    // On this display the frames take the connection, not SDL's frame buffer.
    ASSERT_TRUE(detail::ConnectionPresent(window.GetSDLWindow()).Usable());
    Display* reader = XOpenDisplay(nullptr);
    ASSERT_NE(reader, nullptr);
    const unsigned long xwindow = XWindowOf(window.GetSDLWindow());
    for (int frame = 1; frame <= 3; ++frame) {
        cairo_surface_t* surface = Frame(width, height, frame);
        window.PresentSurface(surface);
        cairo_surface_destroy(surface);
        EXPECT_EQ(FirstDifference(reader, xwindow, width, height, frame), "") << "frame " << frame;
    }
    XCloseDisplay(reader);
    window.DestroyWindow();
}

// 650x520 and 1300x1040 are the options window at both scales: 2 and 7 bands of rows; 101
// is an odd stride's width, 1 a single column, 64 rows of 4 KiB exactly one band.
INSTANTIATE_TEST_SUITE_P(Sizes, PresentProbe,
                         ::testing::Values(Size{1, 1}, Size{101, 33}, Size{650, 520},
                                           Size{1024, 64}, Size{1024, 65}, Size{1300, 1040},
                                           Size{1, 900}),
                         [](const ::testing::TestParamInfo<Size>& size) {
                             return std::to_string(size.param.width) + "x" +
                                    std::to_string(size.param.height);
                         });

}  // namespace
