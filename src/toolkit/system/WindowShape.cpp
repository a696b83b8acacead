/*
 * Sets an X11 window's bounding shape to a rounded rectangle built from rows one pixel high, or
 * clears the shape when any of the sizes is not positive.
 */
#include "toolkit/system/WindowShape.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cmath>
#include <vector>

#include "toolkit/system/XConnection.h"

namespace DuiLib::detail {

void ApplyRoundShape(SDL_Window* window, int right, int bottom, int cornerWidth, int cornerHeight) {
    const auto native = XWindowOf(window);
    if (!native) {
        return;
    }
    Display* display = native->display;
    Window xwindow = native->window;
    if (cornerWidth <= 0 || cornerHeight <= 0 || right <= 0 || bottom <= 0) {
        XShapeCombineMask(display, xwindow, ShapeBounding, 0, 0, None, ShapeSet);
        XFlush(display);
        return;
    }
    // One rectangle per row: the ellipse quarter at each corner narrows the top and bottom
    // rows, the rows in between span the whole width.
    double rx = std::min(cornerWidth / 2.0, right / 2.0);
    // Each corner radius is half the corner size, capped at half the window's width or height.
    double ry = std::min(cornerHeight / 2.0, bottom / 2.0);
    std::vector<XRectangle> rows;
    rows.reserve(static_cast<std::size_t>(bottom));
    for (int y = 0; y < bottom; ++y) {
        double cy = y + 0.5;
        double dy = 0;
        if (cy < ry) {
            dy = ry - cy;
        } else if (cy > bottom - ry) {
            dy = cy - (bottom - ry);
        }
        double inset = 0;
        if (dy > 0) {
            double t = dy / ry;
            inset = rx - rx * std::sqrt(std::max(0.0, 1 - t * t));
        }
        // Example: 100 by 40 with 10 by 10 corners gives rx = ry = 5. Row 0 has its centre at 0.5,
        // so dy is 4.5, t is 0.9 and the inset is 5 − 5·√0.19 ≈ 2.82; that row starts at 3 and is
        // 94 wide. Rows 4 to 35 round to an inset of 0 and span all 100.
        int left = static_cast<int>(std::lround(inset));
        int width = right - 2 * left;
        if (width > 0) {
            rows.push_back({static_cast<short>(left), static_cast<short>(y),
                            static_cast<unsigned short>(width), 1});
        }
    }
    // One rectangle per row, in increasing y, fits the YXBanded ordering given to the server.
    XShapeCombineRectangles(display, xwindow, ShapeBounding, 0, 0, rows.data(),
                            static_cast<int>(rows.size()), ShapeSet, YXBanded);
    XFlush(display);
}

}  // namespace DuiLib::detail
