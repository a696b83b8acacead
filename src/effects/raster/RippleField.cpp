#include "effects/raster/RippleField.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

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
    // Exact in integers: depth x (1 - d2/r2) in floating point comes out just below a whole
    // value and then truncates one unit low. While |depth| x r2 stays below 2^52 the
    // quotient of two doubles is as exact and much cheaper than a 64-bit division: the
    // product is a whole number a double holds, and a quotient not whole lies at least
    // 1 / r2 away from the next whole number, further than the division's rounding moves it.
    const bool inDoubles = std::abs(static_cast<double>(depth)) * static_cast<double>(r2) <
                           static_cast<double>(1LL << 52);
    const double divisor = static_cast<double>(r2);
    for (int py = y0; py < y1; ++py) {
        const long long dy = py - y;
        // The dent's chord on this row: dx^2 < r2 - dy^2.
        const long long room = r2 - dy * dy;
        long long half = static_cast<long long>(std::sqrt(static_cast<double>(room)));
        while (half * half >= room)
            --half;
        while ((half + 1) * (half + 1) < room)
            ++half;
        const int x0 = static_cast<int>(std::max<long long>(x - half, 1));
        const int x1 = static_cast<int>(std::min<long long>(x + half + 1, width_ - 1));
        std::int32_t* row = map + static_cast<std::size_t>(py) * static_cast<std::size_t>(width_);
        for (int px = x0; px < x1; ++px) {
            const long long dx = px - x;
            const long long rest = room - dx * dx;
            row[px] += inDoubles ? static_cast<std::int32_t>(static_cast<double>(depth) *
                                                             static_cast<double>(rest) / divisor)
                                 : static_cast<std::int32_t>(depth * rest / r2);
        }
    }
}

void RippleField::Step(ConstPixelView src, PixelView dst) {
    Render(src, dst);
    Advance();
}

void RippleField::Advance() {
    Propagate();
    current_ ^= 1;
}

namespace {

typedef std::int32_t Int4 __attribute__((vector_size(16)));
typedef std::uint8_t Byte4 __attribute__((vector_size(4)));

inline Int4 Load(const std::int32_t* p) {
    Int4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The source pixel with each byte raised by `lift` (or lowered by `-lift`), held to 0..255.
inline void Shade(const std::uint8_t* in, std::uint8_t* out, int lift) {
    Byte4 bytes;
    std::memcpy(&bytes, in, 4);
    Int4 v = __builtin_convertvector(bytes, Int4) + lift;
    const Int4 zero = {0, 0, 0, 0};
    const Int4 top = {255, 255, 255, 255};
    v = v < zero ? zero : v;
    v = v > top ? top : v;
    bytes = __builtin_convertvector(v, Byte4);
    std::memcpy(out, &bytes, 4);
}

}  // namespace

void RippleField::Render(ConstPixelView src, PixelView dst) const {
    if (src.Empty() || dst.Empty() || src.width != width_ || src.height != height_ ||
        dst.width != width_ || dst.height != height_ || height_ < 2)
        return;
    const int w = width_;
    const long long total = static_cast<long long>(w) * height_;
    // Pixel p's sample is q = p + (dy >> 3) x W + (dx >> 3) on linear indices, taken when
    // 0 < q < W x H. Almost always the sample's column stays inside the row, and then its
    // row and column follow without dividing; a sample that wraps past a row's end takes
    // the linear route.
    for (int y = 0; y < height_ - 1; ++y) {
        const std::int32_t* h =
            maps_[current_].data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        std::uint8_t* out = dst.Row(y);
        for (int x = 0; x < w; ++x) {
            const int dx = h[x] - h[x + 1];
            const int dy = h[x] - h[x + w];
            int sx = x + (dx >> 3);
            int sy = y + (dy >> 3);
            if (static_cast<unsigned>(sx) >= static_cast<unsigned>(w)) {
                const long long q = static_cast<long long>(y) * w + x +
                                    static_cast<long long>(dy >> 3) * w + (dx >> 3);
                if (q <= 0 || q >= total)
                    continue;
                sy = static_cast<int>(q / w);
                sx = static_cast<int>(q % w);
            } else if (sy < 0 || sy >= height_ || (sy == 0 && sx == 0)) {
                continue;
            }
            const std::uint8_t* in = src.Row(sy) + sx * 4;
            std::uint8_t* px = out + x * 4;
            // Slopes facing the light brighten, the others darken.
            if (dx == 0)
                std::memcpy(px, in, 4);
            else
                Shade(in, px, dx < 0 ? (-dx) & 0xFF : -(dx & 0xFF));
        }
    }
}

void RippleField::Propagate() {
    if (width_ < 3 || height_ < 3)
        return;
    const std::size_t w = static_cast<std::size_t>(width_);
    const int shift = shift_;
    for (int y = 1; y < height_ - 1; ++y) {
        std::int32_t* __restrict c = maps_[current_].data() + static_cast<std::size_t>(y) * w;
        const std::int32_t* __restrict above =
            maps_[current_ ^ 1].data() + static_cast<std::size_t>(y - 1) * w;
        const std::int32_t* __restrict middle = above + w;
        const std::int32_t* __restrict below = middle + w;
        std::size_t x = 1;
        // Four pixels at a time; the sums are the same integers in any order.
        for (; x + 4 < w; x += 4) {
            Int4 around = Load(above + x - 1) + Load(above + x) + Load(above + x + 1) +
                          Load(middle + x - 1) + Load(middle + x + 1) + Load(below + x - 1) +
                          Load(below + x) + Load(below + x + 1);
            const Int4 n = (around >> 2) - Load(c + x);
            const Int4 next = n - (n >> shift);
            std::memcpy(c + x, &next, sizeof next);
        }
        for (; x < w - 1; ++x) {
            const std::int32_t around = above[x - 1] + above[x] + above[x + 1] + middle[x - 1] +
                                        middle[x + 1] + below[x - 1] + below[x] + below[x + 1];
            const std::int32_t n = (around >> 2) - c[x];
            c[x] = n - (n >> shift);
        }
    }
}

}  // namespace Raster
