#include "effects/raster/RippleField.h"

#include <algorithm>
#include <cstdlib>

namespace Raster {

RippleField::RippleField(int width, int height, int dampingShift)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      shift_(std::clamp(dampingShift, 0, 30)) {
    const std::size_t size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    maps_[0].assign(size, 0);
    maps_[1].assign(size, 0);
}

void RippleField::Drop(int x, int y, int radius, int depth) {
    if (radius <= 0)
        return;
    if (x < 0 || y < 0) {
        // A random centre at least radius + 1 from every border.
        const int spanX = width_ - 2 * (radius + 1);
        const int spanY = height_ - 2 * (radius + 1);
        if (spanX <= 0 || spanY <= 0)
            return;
        x = radius + 1 + std::rand() % spanX;
        y = radius + 1 + std::rand() % spanY;
    }
    std::int32_t* map = maps_[current_].data();
    const long long r2 = static_cast<long long>(radius) * radius;
    const int y0 = std::max(y - radius + 1, 1);
    const int y1 = std::min(y + radius, height_ - 1);
    const int x0 = std::max(x - radius + 1, 1);
    const int x1 = std::min(x + radius, width_ - 1);
    for (int py = y0; py < y1; ++py) {
        const long long dy = py - y;
        for (int px = x0; px < x1; ++px) {
            const long long dx = px - x;
            const long long d2 = dx * dx + dy * dy;
            if (d2 >= r2)
                continue;
            // Exact in integers: depth x (1 - d2/r2) in floating point comes out just below a
            // whole value and then truncates one unit low.
            const long long dent = static_cast<long long>(depth) * (r2 - d2) / r2;
            map[static_cast<std::size_t>(py) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(px)] += static_cast<std::int32_t>(dent);
        }
    }
}

void RippleField::Step(ConstPixelView src, PixelView dst) {
    Render(src, dst);
    Propagate();
    current_ ^= 1;
}

void RippleField::Render(ConstPixelView src, PixelView dst) const {
    if (src.Empty() || dst.Empty() || src.width != width_ || src.height != height_ ||
        dst.width != width_ || dst.height != height_ || height_ < 2)
        return;
    const std::int32_t* map = maps_[current_].data();
    const long long total = static_cast<long long>(width_) * height_;
    const long long last = static_cast<long long>(width_) * (height_ - 1);
    for (long long p = 0; p < last; ++p) {
        const int dx = map[p] - map[p + 1];
        const int dy = map[p] - map[p + width_];
        const long long q = p + static_cast<long long>(dy >> 3) * width_ + (dx >> 3);
        if (q <= 0 || q >= total)
            continue;
        const std::uint8_t* in = src.Row(static_cast<int>(q / width_)) + (q % width_) * 4;
        std::uint8_t* out = dst.Row(static_cast<int>(p / width_)) + (p % width_) * 4;
        // Slopes facing the light brighten, the others darken.
        if (dx < 0) {
            const int lift = (-dx) & 0xFF;
            for (int b = 0; b < 4; ++b)
                out[b] = static_cast<std::uint8_t>(std::min(in[b] + lift, 255));
        } else {
            const int drop = dx & 0xFF;
            for (int b = 0; b < 4; ++b)
                out[b] = static_cast<std::uint8_t>(std::max(in[b] - drop, 0));
        }
    }
}

void RippleField::Propagate() {
    if (width_ < 3 || height_ < 3)
        return;
    std::int32_t* c = maps_[current_].data();
    const std::int32_t* o = maps_[current_ ^ 1].data();
    const std::size_t w = static_cast<std::size_t>(width_);
    for (int y = 1; y < height_ - 1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * w;
        for (std::size_t p = row + 1; p < row + w - 1; ++p) {
            const std::int32_t around = o[p - w - 1] + o[p - w] + o[p - w + 1] + o[p - 1] +
                                        o[p + 1] + o[p + w - 1] + o[p + w] + o[p + w + 1];
            const std::int32_t n = (around >> 2) - c[p];
            c[p] = n - (n >> shift_);
        }
    }
}

}  // namespace Raster
