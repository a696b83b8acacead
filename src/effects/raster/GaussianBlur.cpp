#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "effects/raster/Filters.h"

namespace Raster {

namespace {

// One pixel's four channels as floats. Every product of a 16.16 weight and a byte, and
// every sum of them over a kernel (at most about 65545 × 255 < 2^24), is an integer that
// a float holds exactly, so float arithmetic gives the fixed-point result bit for bit
// while the compiler keeps the four channels in one vector register.
typedef float Pixel4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));
typedef std::uint8_t Byte4 __attribute__((vector_size(4)));

constexpr float kFixedToUnit = 1.0f / 65536.0f;

// Colour × alpha / 255 (integer division), alpha kept. (x + 0.5) / 255 in floats stays
// strictly between the integer quotient and the next one for every x ≤ 255 × 255.
Pixel4 Premultiplied(const std::uint8_t* p) {
    Byte4 bytes;
    std::memcpy(&bytes, p, 4);
    Pixel4 v = __builtin_convertvector(bytes, Pixel4);
    const float alpha = v[3];
    v[3] = 255.0f;
    const Pixel4 scaled = (v * alpha + 0.5f) * (1.0f / 255.0f);
    return __builtin_convertvector(__builtin_convertvector(scaled, Int4), Pixel4);
}

// (sum >> 16) per channel, at most 255; sums are never negative, so truncation floors.
Pixel4 Shifted(Pixel4 sum) {
    const Int4 whole = __builtin_convertvector(sum * kFixedToUnit, Int4);
    const Int4 top = {255, 255, 255, 255};
    return __builtin_convertvector(whole > top ? top : whole, Pixel4);
}

// ceil(2^32 / a): x × table[a] >> 32 is x / a exactly for every x ≤ 255 × 255.
const std::array<std::uint64_t, 256>& Reciprocals() {
    static const auto table = [] {
        std::array<std::uint64_t, 256> t{};
        for (std::uint64_t a = 1; a < 256; ++a) {
            t[a] = ((std::uint64_t{1} << 32) + a - 1) / a;
        }
        return t;
    }();
    return table;
}

}  // namespace

std::vector<int> MakeGaussianKernel(float sigma, int radius) {
    if (radius < 0) {
        return {};
    }
    std::vector<float> weights(static_cast<std::size_t>(2 * radius + 1));
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i) {
        const float ratio = sigma > 0.0f ? static_cast<float>(i) / sigma : (i == 0 ? 0.0f : 1e6f);
        const float w = i == 0 ? 1.0f : std::exp(-(ratio * ratio) / 2.0f);
        weights[static_cast<std::size_t>(i + radius)] = w;
        sum += w;
    }
    std::vector<int> kernel(weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        kernel[i] = static_cast<int>(weights[i] / sum * 65536.0f + 0.5f);
    }
    return kernel;
}

void GaussianBlur(PixelView buffer, int radius, const std::vector<int>& kernel) {
    if (buffer.Empty() || radius < 0 || kernel.size() != static_cast<std::size_t>(2 * radius + 1)) {
        return;
    }
    for (int k : kernel) {
        if (k < 0 || k > 65536) {
            return;
        }
    }
    const int w = buffer.width;
    const int h = buffer.height;
    const int taps = 2 * radius + 1;
    const std::size_t width = static_cast<std::size_t>(w);
    std::vector<float> weight(kernel.begin(), kernel.end());

    // Premultiplied rows y − radius .. y + radius in a ring: row y of the buffer is
    // overwritten only after every window that reads it has been filled.
    std::vector<Pixel4> ring(width * static_cast<std::size_t>(taps));
    auto ringRow = [&](int y) { return ring.data() + width * static_cast<std::size_t>(y % taps); };
    auto load = [&](int y) {
        const std::uint8_t* in = buffer.Row(y);
        Pixel4* out = ringRow(y);
        for (int x = 0; x < w; ++x) {
            out[x] = Premultiplied(in + x * 4);
        }
    };
    for (int y = 0; y < std::min(radius, h); ++y) {
        load(y);
    }

    // The column result of one row with `radius` empty pixels either side, so the row
    // pass's cut window needs no bounds checks.
    std::vector<Pixel4> column(width + 2 * static_cast<std::size_t>(radius), Pixel4{0, 0, 0, 0});
    Pixel4* const columnRow = column.data() + radius;
    const auto& reciprocal = Reciprocals();

    for (int y = 0; y < h; ++y) {
        if (y + radius < h) {
            load(y + radius);
        }
        const int j0 = std::max(0, radius - y);
        const int j1 = std::min(taps - 1, radius + (h - 1 - y));
        if (j0 == 0 && j1 == taps - 1) {
            // The whole window inside the image: mirrored rows share their weight (side
            // weights are below a third of 65536, so the sums stay exact).
            const Pixel4* __restrict centre = ringRow(y);
            const float kc = weight[static_cast<std::size_t>(radius)];
            Pixel4* __restrict acc = columnRow;
            for (int x = 0; x < w; ++x) {
                acc[x] = kc * centre[x];
            }
            for (int j = 0; j < radius; ++j) {
                const float k = weight[static_cast<std::size_t>(j)];
                const Pixel4* __restrict above = ringRow(y + j - radius);
                const Pixel4* __restrict below = ringRow(y + radius - j);
                for (int x = 0; x < w; ++x) {
                    acc[x] += k * (above[x] + below[x]);
                }
            }
        } else {
            std::fill(columnRow, columnRow + w, Pixel4{0, 0, 0, 0});
            for (int j = j0; j <= j1; ++j) {
                const float k = weight[static_cast<std::size_t>(j)];
                const Pixel4* __restrict in = ringRow(y + j - radius);
                Pixel4* __restrict acc = columnRow;
                for (int x = 0; x < w; ++x) {
                    acc[x] += k * in[x];
                }
            }
        }
        for (int x = 0; x < w; ++x) {
            columnRow[x] = Shifted(columnRow[x]);
        }

        std::uint8_t* out = buffer.Row(y);
        for (int x = 0; x < w; ++x) {
            const Pixel4* window = columnRow + x - radius;
            Pixel4 sum = weight[static_cast<std::size_t>(radius)] * window[radius];
            for (int j = 0; j < radius; ++j) {
                sum += weight[static_cast<std::size_t>(j)] * (window[j] + window[taps - 1 - j]);
            }
            const Int4 value = __builtin_convertvector(Shifted(sum), Int4);
            std::uint32_t c[4] = {
                static_cast<std::uint32_t>(value[0]), static_cast<std::uint32_t>(value[1]),
                static_cast<std::uint32_t>(value[2]), static_cast<std::uint32_t>(value[3])};
            const std::uint32_t a = c[3];
            if (a > 0 && a < 255) {
                // c × 255 / a, back from premultiplied.
                for (int b = 0; b < 3; ++b) {
                    c[b] = std::min<std::uint32_t>(
                        static_cast<std::uint32_t>(
                            (static_cast<std::uint64_t>(c[b] * 255) * reciprocal[a]) >> 32),
                        255);
                }
            }
            std::uint8_t* px = out + x * 4;
            px[0] = static_cast<std::uint8_t>(c[0]);
            px[1] = static_cast<std::uint8_t>(c[1]);
            px[2] = static_cast<std::uint8_t>(c[2]);
            px[3] = static_cast<std::uint8_t>(c[3]);
        }
    }
}

}  // namespace Raster
