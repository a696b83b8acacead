#pragma once

#include <cairo.h>

#include <functional>

#include "effects/engine/TransitionItem.h"

// The transition's buffer and final image as Cairo ARGB32 surfaces over the same memory
// (both are 32-bit B, G, R, A rows without gaps, which is Cairo's ARGB32 layout), for the
// effects that draw the final image through clip paths.
class CCairoImages {
public:
    CCairoImages() = default;
    ~CCairoImages() { Detach(); }
    CCairoImages(const CCairoImages&) = delete;
    CCairoImages& operator=(const CCairoImages&) = delete;

    // false when the image is empty or Cairo cannot wrap it; nothing is held then.
    bool Attach(TransitionItem& item);
    void Detach();
    bool Attached() const { return buffer_ != nullptr; }

    // A context on the buffer with pixel-exact (aliased) clipping and the final image as
    // its source, drawn with the SOURCE operator so copied pixels keep their bytes. Call
    // after the buffer's memory was changed directly; End flushes the drawing into it.
    cairo_t* Begin();
    void End(cairo_t* cr);

    // Clears the buffer and draws the final image through the clip path that `appendPath`
    // adds to the context.
    void PaintFinalThrough(TransitionItem& item, const std::function<void(cairo_t*)>& appendPath);

    cairo_surface_t* Final() const { return final_; }

private:
    cairo_surface_t* buffer_ = nullptr;
    cairo_surface_t* final_ = nullptr;
};

namespace Catalogue {

// Adds to the current path the wedge from the centre (cx, cy) swept clockwise from the
// direction `fromDegrees` to `toDegrees` (0 = 12 o'clock), reaching far past the image.
// The hand is placed by rotating a point 100000 pixels above the centre about the centre.
void AppendWedge(cairo_t* cr, double cx, double cy, double fromDegrees, double toDegrees);

}  // namespace Catalogue
