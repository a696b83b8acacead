#pragma once

#include <cstdint>
#include <vector>

#include "effects/raster/PixelView.h"

namespace Raster {

// Two height maps of a water surface; each Step refracts the source through the current
// map into the destination and then lets the waves travel one step.
class RippleField {
public:
    RippleField(int width, int height, int dampingShift = 6);

    // Adds a round dent of `radius` and `depth` centred on (x, y); points within one pixel
    // of the border are left alone. A negative x or y picks a random centre at least
    // radius + 1 from the borders (none if the field is too small for one).
    void Drop(int x, int y, int radius, int depth);

    // Renders src (the field's size) into dst through the current map, then propagates.
    void Step(ConstPixelView src, PixelView dst);

    // Propagates as Step does, without rendering: the waves travel one step unseen.
    void Advance();

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::int32_t* Current() const { return maps_[current_].data(); }

private:
    void Render(ConstPixelView src, PixelView dst) const;
    void Propagate();

    int width_;
    int height_;
    int shift_;
    int current_ = 0;
    std::vector<std::int32_t> maps_[2];
};

}  // namespace Raster
