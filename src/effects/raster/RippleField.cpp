#include "effects/raster/RippleField.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Raster {

namespace {

constexpr std::int64_t kNarrowLimit = std::numeric_limits<std::int16_t>::max();

typedef std::int32_t Int4 __attribute__((vector_size(16)));
typedef std::int32_t Int8 __attribute__((vector_size(32)));
typedef std::int16_t Short8 __attribute__((vector_size(16)));
typedef std::uint8_t Byte4 __attribute__((vector_size(4)));

inline Int4 Load4(const std::int32_t* p) {
    Int4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Short8 Load8(const std::int16_t* p) {
    Short8 v;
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

// One propagation row in 32-bit maps: c = n - (n >> shift), n = (sum of the eight
// neighbours in the other map >> 2) - c, for columns 1 .. w - 2.
void PropagateRow(std::int32_t* __restrict c, const std::int32_t* __restrict above,
                  const std::int32_t* __restrict middle, const std::int32_t* __restrict below,
                  std::size_t w, int shift) {
    std::size_t x = 1;
    // Four pixels at a time; the sums are the same integers in any order.
    for (; x + 4 < w; x += 4) {
        const Int4 around = Load4(above + x - 1) + Load4(above + x) + Load4(above + x + 1) +
                            Load4(middle + x - 1) + Load4(middle + x + 1) + Load4(below + x - 1) +
                            Load4(below + x) + Load4(below + x + 1);
        const Int4 n = (around >> 2) - Load4(c + x);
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

// The columns from `x` to w - 2 one at a time, after a vector loop in 16-bit maps; returns
// the largest magnitude written.
inline std::int32_t PropagateTail16(std::int16_t* __restrict c,
                                    const std::int16_t* __restrict above,
                                    const std::int16_t* __restrict middle,
                                    const std::int16_t* __restrict below, std::size_t x,
                                    std::size_t w, int shift) {
    std::int32_t peak = 0;
    for (; x < w - 1; ++x) {
        const std::int32_t around = above[x - 1] + above[x] + above[x + 1] + middle[x - 1] +
                                    middle[x + 1] + below[x - 1] + below[x] + below[x + 1];
        const std::int32_t n = (around >> 2) - c[x];
        const std::int32_t next = n - (n >> shift);
        c[x] = static_cast<std::int16_t>(next);
        peak = std::max(peak, std::abs(next));
    }
    return peak;
}

// The same in 16-bit maps, with the arithmetic in 32 bits; returns the largest magnitude
// written. The caller has made sure every result fits 16 bits.
std::int32_t PropagateRow(std::int16_t* __restrict c, const std::int16_t* __restrict above,
                          const std::int16_t* __restrict middle,
                          const std::int16_t* __restrict below, std::size_t w, int shift) {
    std::size_t x = 1;
    Int8 high = {0, 0, 0, 0, 0, 0, 0, 0};
    Int8 low = high;
    for (; x + 8 < w; x += 8) {
        // Widened before adding: eight 16-bit heights can sum past 16 bits.
        const Int8 around = __builtin_convertvector(Load8(above + x - 1), Int8) +
                            __builtin_convertvector(Load8(above + x), Int8) +
                            __builtin_convertvector(Load8(above + x + 1), Int8) +
                            __builtin_convertvector(Load8(middle + x - 1), Int8) +
                            __builtin_convertvector(Load8(middle + x + 1), Int8) +
                            __builtin_convertvector(Load8(below + x - 1), Int8) +
                            __builtin_convertvector(Load8(below + x), Int8) +
                            __builtin_convertvector(Load8(below + x + 1), Int8);
        const Int8 n = (around >> 2) - __builtin_convertvector(Load8(c + x), Int8);
        const Int8 next = n - (n >> shift);
        high = next > high ? next : high;
        low = next < low ? next : low;
        const Short8 stored = __builtin_convertvector(next, Short8);
        std::memcpy(c + x, &stored, sizeof stored);
    }
    std::int32_t peak = 0;
    for (int i = 0; i < 8; ++i) {
        peak = std::max({peak, high[i], -low[i]});
    }
    return std::max(peak, PropagateTail16(c, above, middle, below, x, w, shift));
}

// The same when even the sum of eight neighbours fits 16 bits: eight pixels a vector
// operation with nothing widened.
std::int32_t PropagateRowIn16Bits(std::int16_t* __restrict c, const std::int16_t* __restrict above,
                                  const std::int16_t* __restrict middle,
                                  const std::int16_t* __restrict below, std::size_t w, int shift) {
    std::size_t x = 1;
    Short8 high = {0, 0, 0, 0, 0, 0, 0, 0};
    Short8 low = high;
    for (; x + 8 < w; x += 8) {
        const Short8 around = Load8(above + x - 1) + Load8(above + x) + Load8(above + x + 1) +
                              Load8(middle + x - 1) + Load8(middle + x + 1) + Load8(below + x - 1) +
                              Load8(below + x) + Load8(below + x + 1);
        const Short8 n = (around >> 2) - Load8(c + x);
        const Short8 next = n - (n >> shift);
        high = next > high ? next : high;
        low = next < low ? next : low;
        std::memcpy(c + x, &next, sizeof next);
    }
    std::int32_t peak = 0;
    for (int i = 0; i < 8; ++i) {
        peak = std::max(
            {peak, static_cast<std::int32_t>(high[i]), -static_cast<std::int32_t>(low[i])});
    }
    return std::max(peak, PropagateTail16(c, above, middle, below, x, w, shift));
}

}  // namespace

RippleField::RippleField(int width, int height, int dampingShift)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      shift_(std::clamp(dampingShift, 0, 30)) {
    const std::size_t size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    narrow_[0].assign(size, 0);
    narrow_[1].assign(size, 0);
}

std::int32_t RippleField::At(int x, int y) const {
    return wide_ ? wideMaps_[current_][Index(x, y)] : narrow_[current_][Index(x, y)];
}

void RippleField::Widen() {
    if (wide_) {
        return;
    }
    for (int i = 0; i < 2; ++i) {
        wideMaps_[i].assign(narrow_[i].begin(), narrow_[i].end());
        std::vector<std::int16_t>().swap(narrow_[i]);
    }
    wide_ = true;
}

void RippleField::Drop(int x, int y, int radius, int depth) {
    if (radius <= 0) {
        return;
    }
    if (x < 0 || y < 0) {
        // A random centre at least radius + 1 from every border.
        const int spanX = width_ - 2 * (radius + 1);
        const int spanY = height_ - 2 * (radius + 1);
        if (spanX <= 0 || spanY <= 0) {
            return;
        }
        x = radius + 1 + std::rand() % spanX;
        y = radius + 1 + std::rand() % spanY;
    }
    const long long r2 = static_cast<long long>(radius) * radius;
    const int y0 = std::max(y - radius + 1, 1);
    const int y1 = std::min(y + radius, height_ - 1);
    if (y0 >= y1 || std::max(x - radius + 1, 1) >= std::min(x + radius, width_ - 1)) {
        return;
    }
    // No dent is deeper than depth.
    const std::int64_t deepest = std::abs(static_cast<std::int64_t>(depth));
    if (!wide_ && peak_[current_] + deepest > kNarrowLimit) {
        Widen();
    }
    peak_[current_] += deepest;
    // Exact in integers: depth x (1 - d2/r2) in floating point comes out just below a whole
    // value and then truncates one unit low. While |depth| x r2 stays below 2^52 the
    // quotient of two doubles is as exact and much cheaper than a 64-bit division: the
    // product is a whole number a double holds, and a quotient not whole lies at least
    // 1 / r2 away from the next whole number, further than the division's rounding moves it.
    const bool inDoubles =
        static_cast<double>(deepest) * static_cast<double>(r2) < static_cast<double>(1LL << 52);
    const double divisor = static_cast<double>(r2);
    for (int py = y0; py < y1; ++py) {
        const long long dy = py - y;
        // The dent's chord on this row: dx^2 < r2 - dy^2.
        const long long room = r2 - dy * dy;
        long long half = static_cast<long long>(std::sqrt(static_cast<double>(room)));
        while (half * half >= room) {
            --half;
        }
        while ((half + 1) * (half + 1) < room) {
            ++half;
        }
        const int x0 = static_cast<int>(std::max<long long>(x - half, 1));
        const int x1 = static_cast<int>(std::min<long long>(x + half + 1, width_ - 1));
        for (int px = x0; px < x1; ++px) {
            const long long dx = px - x;
            const long long rest = room - dx * dx;
            const std::int32_t dent =
                inDoubles ? static_cast<std::int32_t>(static_cast<double>(depth) *
                                                      static_cast<double>(rest) / divisor)
                          : static_cast<std::int32_t>(depth * rest / r2);
            if (wide_) {
                wideMaps_[current_][Index(px, py)] += dent;
            } else {
                narrow_[current_][Index(px, py)] =
                    static_cast<std::int16_t>(narrow_[current_][Index(px, py)] + dent);
            }
        }
    }
}

void RippleField::Step(ConstPixelView src, PixelView dst) {
    if (wide_) {
        Render(wideMaps_[current_], src, dst);
    } else {
        Render(narrow_[current_], src, dst);
    }
    Advance();
}

void RippleField::Advance() {
    Propagate();
    current_ ^= 1;
}

template <typename T>
void RippleField::Render(const std::vector<T>& map, ConstPixelView src, PixelView dst) const {
    if (src.Empty() || dst.Empty() || src.width != width_ || src.height != height_ ||
        dst.width != width_ || dst.height != height_ || height_ < 2) {
        return;
    }
    const int w = width_;
    const long long total = static_cast<long long>(w) * height_;
    // Pixel p's sample is q = p + (dy >> 3) x W + (dx >> 3) on linear indices, taken when
    // 0 < q < W x H. Almost always the sample's column stays inside the row, and then its
    // row and column follow without dividing; a sample that wraps past a row's end takes
    // the linear route.
    for (int y = 0; y < height_ - 1; ++y) {
        const T* h = map.data() + Index(0, y);
        std::uint8_t* out = dst.Row(y);
        for (int x = 0; x < w; ++x) {
            const int dx = h[x] - h[x + 1];
            const int dy = h[x] - h[x + w];
            int sx = x + (dx >> 3);
            int sy = y + (dy >> 3);
            if (static_cast<unsigned>(sx) >= static_cast<unsigned>(w)) {
                const long long q = static_cast<long long>(y) * w + x +
                                    static_cast<long long>(dy >> 3) * w + (dx >> 3);
                if (q <= 0 || q >= total) {
                    continue;
                }
                sy = static_cast<int>(q / w);
                sx = static_cast<int>(q % w);
            } else if (sy < 0 || sy >= height_ || (sy == 0 && sx == 0)) {
                continue;
            }
            const std::uint8_t* in = src.Row(sy) + sx * 4;
            std::uint8_t* px = out + x * 4;
            // Slopes facing the light brighten, the others darken.
            if (dx == 0) {
                std::memcpy(px, in, 4);
            } else {
                Shade(in, px, dx < 0 ? (-dx) & 0xFF : -(dx & 0xFF));
            }
        }
    }
}

void RippleField::Propagate() {
    if (width_ < 3 || height_ < 3) {
        return;
    }
    const int other = current_ ^ 1;
    // |new| <= |(sum of 8 >> 2) - c| <= 2 x peak(other) + peak(current).
    if (!wide_ && 2 * peak_[other] + peak_[current_] > kNarrowLimit) {
        Widen();
    }
    const std::size_t w = static_cast<std::size_t>(width_);
    std::int32_t peak = 0;
    const bool sumFits = 8 * peak_[other] <= kNarrowLimit;
    for (int y = 1; y < height_ - 1; ++y) {
        if (wide_) {
            const std::int32_t* above = wideMaps_[other].data() + Index(0, y - 1);
            PropagateRow(wideMaps_[current_].data() + Index(0, y), above, above + w, above + 2 * w,
                         w, shift_);
        } else {
            const std::int16_t* above = narrow_[other].data() + Index(0, y - 1);
            std::int16_t* row = narrow_[current_].data() + Index(0, y);
            peak = std::max(
                peak, sumFits
                          ? PropagateRowIn16Bits(row, above, above + w, above + 2 * w, w, shift_)
                          : PropagateRow(row, above, above + w, above + 2 * w, w, shift_));
        }
    }
    // The border rows and columns stay 0: neither Drop nor a step writes them.
    peak_[current_] = peak;
}

}  // namespace Raster
