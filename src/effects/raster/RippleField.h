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
    // The current map's height at (x, y), inside the field.
    std::int32_t At(int x, int y) const;

private:
    template <typename T>
    void Render(const std::vector<T>& map, ConstPixelView src, PixelView dst) const;
    void Propagate();
    // Moves both maps to 32 bits, for good.
    void Widen();
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    int width_;
    int height_;
    int shift_;
    int current_ = 0;
    // Heights stay in 16 bits while every value a step can produce fits them: half the
    // memory to fault in when a transition starts and to stream through every step. A
    // wave that could outgrow them moves both maps to 32 bits first, so no value wraps.
    bool wide_ = false;
    std::vector<std::int16_t> narrow_[2];
    std::vector<std::int32_t> wideMaps_[2];
    // The largest magnitude each narrow map can hold (at least the one it holds).
    std::int64_t peak_[2] = {0, 0};
};

}  // namespace Raster
