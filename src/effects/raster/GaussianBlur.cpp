#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#define VCX_BLUR_WIDE 1
#endif

#include "effects/raster/Filters.h"
#include "effects/raster/WideVectors.h"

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

// c × 255 / a per colour channel (integer division, at most 255), alpha kept: back from
// premultiplied. Every c × 255 is exact; a quotient below 256 is at most 2^-17 away from
// the true one after float division, while a fraction of the true one is at least 1/255
// from a whole number, so truncation gives the integer quotient.
Pixel4 Unpremultiplied(Pixel4 c) {
    const float a = c[3];
    if (a > 0.0f && a < 255.0f) {
        const Pixel4 top = {255.0f, 255.0f, 255.0f, 255.0f};
        const Pixel4 q = c * 255.0f / a;
        c = q > top ? top : q;
        c[3] = a;
    }
    return c;
}

// One row of the column pass, a few pixels at a time so that their sums stay in registers
// while the window's rows go by. `rows` holds `pairs` mirrored pairs around `centre`,
// pair j weighing weights[j].
void ColumnPairs(const Pixel4* const* rows, const float* weights, int pairs, const Pixel4* centre,
                 float centreWeight, Pixel4* out, int x, int w) {
    for (; x + 4 <= w; x += 4) {
        Pixel4 s0 = centreWeight * centre[x];
        Pixel4 s1 = centreWeight * centre[x + 1];
        Pixel4 s2 = centreWeight * centre[x + 2];
        Pixel4 s3 = centreWeight * centre[x + 3];
        for (int j = 0; j < pairs; ++j) {
            const float k = weights[j];
            const Pixel4* a = rows[2 * j] + x;
            const Pixel4* b = rows[2 * j + 1] + x;
            s0 += k * (a[0] + b[0]);
            s1 += k * (a[1] + b[1]);
            s2 += k * (a[2] + b[2]);
            s3 += k * (a[3] + b[3]);
        }
        out[x] = Shifted(s0);
        out[x + 1] = Shifted(s1);
        out[x + 2] = Shifted(s2);
        out[x + 3] = Shifted(s3);
    }
    for (; x < w; ++x) {
        Pixel4 s = centreWeight * centre[x];
        for (int j = 0; j < pairs; ++j) {
            s += weights[j] * (rows[2 * j][x] + rows[2 * j + 1][x]);
        }
        out[x] = Shifted(s);
    }
}

// The same where the window is cut by the image's top or bottom: `count` rows, each with
// its own weight.
void ColumnRows(const Pixel4* const* rows, const float* weights, int count, Pixel4* out, int w) {
    for (int x = 0; x < w; ++x) {
        Pixel4 s = {0, 0, 0, 0};
        for (int j = 0; j < count; ++j) {
            s += weights[j] * rows[j][x];
        }
        out[x] = Shifted(s);
    }
}

// Four pixels of whole numbers 0..255 into 16 bytes.
void StoreBytes(std::uint8_t* out, Pixel4 p0, Pixel4 p1, Pixel4 p2, Pixel4 p3) {
#if defined(__SSE2__)
    const __m128i low = _mm_packs_epi32(_mm_cvttps_epi32(p0), _mm_cvttps_epi32(p1));
    const __m128i high = _mm_packs_epi32(_mm_cvttps_epi32(p2), _mm_cvttps_epi32(p3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
#else
    const Pixel4 pixels[4] = {p0, p1, p2, p3};
    for (int i = 0; i < 4; ++i) {
        const Byte4 bytes =
            __builtin_convertvector(__builtin_convertvector(pixels[i], Int4), Byte4);
        std::memcpy(out + i * 4, &bytes, 4);
    }
#endif
}

// The row pass of one row from its column result (`radius` zero pixels either side), back
// from premultiplied into bytes, four pixels at a time like the column pass.
void RowPass(const Pixel4* column, const float* weights, int radius, std::uint8_t* out, int x,
             int w) {
    const int taps = 2 * radius + 1;
    const float centreWeight = weights[radius];
    for (; x + 4 <= w; x += 4) {
        const Pixel4* window = column + x - radius;
        Pixel4 s0 = centreWeight * window[radius];
        Pixel4 s1 = centreWeight * window[radius + 1];
        Pixel4 s2 = centreWeight * window[radius + 2];
        Pixel4 s3 = centreWeight * window[radius + 3];
        for (int j = 0; j < radius; ++j) {
            const float k = weights[j];
            const Pixel4* a = window + j;
            const Pixel4* b = window + taps - 1 - j;
            s0 += k * (a[0] + b[0]);
            s1 += k * (a[1] + b[1]);
            s2 += k * (a[2] + b[2]);
            s3 += k * (a[3] + b[3]);
        }
        StoreBytes(out + x * 4, Unpremultiplied(Shifted(s0)), Unpremultiplied(Shifted(s1)),
                   Unpremultiplied(Shifted(s2)), Unpremultiplied(Shifted(s3)));
    }
    for (; x < w; ++x) {
        const Pixel4* window = column + x - radius;
        Pixel4 s = centreWeight * window[radius];
        for (int j = 0; j < radius; ++j) {
            s += weights[j] * (window[j] + window[taps - 1 - j]);
        }
        const Byte4 bytes = __builtin_convertvector(
            __builtin_convertvector(Unpremultiplied(Shifted(s)), Int4), Byte4);
        std::memcpy(out + x * 4, &bytes, 4);
    }
}

#ifdef VCX_BLUR_WIDE
// The two passes again with two pixels to a vector, where the processor has AVX2: each lane
// goes through the operations it goes through above, every one exact in floats, so the
// bytes are the same. They stop at a multiple of eight pixels and leave the rest of the row
// to the passes above.
typedef float Pixel8 __attribute__((vector_size(32)));
typedef std::int32_t Int8 __attribute__((vector_size(32)));

#define VCX_WIDE __attribute__((target("avx2"), always_inline)) inline

VCX_WIDE Pixel8 Load8(const Pixel4* p) {
    Pixel8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

VCX_WIDE Pixel8 Shifted8(Pixel8 sum) {
    const Int8 whole = __builtin_convertvector(sum * kFixedToUnit, Int8);
    const Int8 top = {255, 255, 255, 255, 255, 255, 255, 255};
    return __builtin_convertvector(whole > top ? top : whole, Pixel8);
}

VCX_WIDE Pixel8 Unpremultiplied8(Pixel8 c) {
    const Pixel8 a = __builtin_shuffle(c, Int8{3, 3, 3, 3, 7, 7, 7, 7});
    const Int8 colour = {-1, -1, -1, 0, -1, -1, -1, 0};
    const Int8 divided = (a > 0.0f) & (a < 255.0f) & colour;
    const Pixel8 top = {255.0f, 255.0f, 255.0f, 255.0f, 255.0f, 255.0f, 255.0f, 255.0f};
    const Pixel8 q = c * 255.0f / a;
    const Pixel8 capped = q > top ? top : q;
    return divided ? capped : c;
}

VCX_WIDE void StoreBytes8(std::uint8_t* out, const Pixel8 (&pixels)[4]) {
    Pixel4 halves[8];
    std::memcpy(halves, pixels, sizeof halves);
    StoreBytes(out, halves[0], halves[1], halves[2], halves[3]);
    StoreBytes(out + 16, halves[4], halves[5], halves[6], halves[7]);
}

// Weighted sums of eight pixels: `centre` at its weight plus, for each pair j, the eight
// pixels from each of pairAt(j)'s two places at weights[j].
struct Sums8 {
    Pixel8 pixels[4];  // two pixels each
};

template <typename PairAt>
VCX_WIDE Sums8 MirroredSums8(const Pixel4* centre, float centreWeight, const float* weights,
                             int pairs, PairAt pairAt) {
    Sums8 sums;
    for (int m = 0; m < 4; ++m) {
        sums.pixels[m] = centreWeight * Load8(centre + 2 * m);
    }
    for (int j = 0; j < pairs; ++j) {
        const float k = weights[j];
        const auto [a, b] = pairAt(j);
        for (int m = 0; m < 4; ++m) {
            sums.pixels[m] += k * (Load8(a + 2 * m) + Load8(b + 2 * m));
        }
    }
    return sums;
}

__attribute__((target("avx2"))) int ColumnPairsWide(const Pixel4* const* rows, const float* weights,
                                                    int pairs, const Pixel4* centre,
                                                    float centreWeight, Pixel4* out, int w) {
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const Sums8 sums = MirroredSums8(centre + x, centreWeight, weights, pairs, [&](int j) {
            return std::pair(rows[2 * j] + x, rows[2 * j + 1] + x);
        });
        Pixel8 shifted[4];
        for (int m = 0; m < 4; ++m) {
            shifted[m] = Shifted8(sums.pixels[m]);
        }
        std::memcpy(out + x, shifted, sizeof shifted);
    }
    return x;
}

__attribute__((target("avx2"))) int RowPassWide(const Pixel4* column, const float* weights,
                                                int radius, std::uint8_t* out, int w) {
    const int taps = 2 * radius + 1;
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const Pixel4* window = column + x - radius;
        const Sums8 sums =
            MirroredSums8(window + radius, weights[radius], weights, radius,
                          [&](int j) { return std::pair(window + j, window + taps - 1 - j); });
        Pixel8 pixels[4];
        for (int m = 0; m < 4; ++m) {
            pixels[m] = Unpremultiplied8(Shifted8(sums.pixels[m]));
        }
        StoreBytes8(out + x * 4, pixels);
    }
    return x;
}

#undef VCX_WIDE
#endif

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

namespace {

void GaussianBlurWith([[maybe_unused]] bool wide, PixelView buffer, int radius,
                      const std::vector<int>& kernel) {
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

    // The ring rows of the current window: mirrored pairs when the whole window is inside
    // the image, else every row inside it with its own weight.
    std::vector<const Pixel4*> rows(static_cast<std::size_t>(2 * taps));
    std::vector<float> rowWeight(static_cast<std::size_t>(taps));

    for (int y = 0; y < h; ++y) {
        if (y + radius < h) {
            load(y + radius);
        }
        const int j0 = std::max(0, radius - y);
        const int j1 = std::min(taps - 1, radius + (h - 1 - y));
        if (j0 == 0 && j1 == taps - 1) {
            // Mirrored rows share their weight (side weights are below a third of 65536, so
            // the sums stay exact).
            for (int j = 0; j < radius; ++j) {
                rows[static_cast<std::size_t>(2 * j)] = ringRow(y + j - radius);
                rows[static_cast<std::size_t>(2 * j + 1)] = ringRow(y + radius - j);
            }
            int done = 0;
#ifdef VCX_BLUR_WIDE
            if (wide) {
                done = ColumnPairsWide(rows.data(), weight.data(), radius, ringRow(y),
                                       weight[static_cast<std::size_t>(radius)], columnRow, w);
            }
#endif
            ColumnPairs(rows.data(), weight.data(), radius, ringRow(y),
                        weight[static_cast<std::size_t>(radius)], columnRow, done, w);
        } else {
            int n = 0;
            for (int j = j0; j <= j1; ++j, ++n) {
                rows[static_cast<std::size_t>(n)] = ringRow(y + j - radius);
                rowWeight[static_cast<std::size_t>(n)] = weight[static_cast<std::size_t>(j)];
            }
            ColumnRows(rows.data(), rowWeight.data(), n, columnRow, w);
        }

        int done = 0;
#ifdef VCX_BLUR_WIDE
        if (wide) {
            done = RowPassWide(columnRow, weight.data(), radius, buffer.Row(y), w);
        }
#endif
        RowPass(columnRow, weight.data(), radius, buffer.Row(y), done, w);
    }
}

}  // namespace

void GaussianBlur(PixelView buffer, int radius, const std::vector<int>& kernel) {
    GaussianBlurWith(HasWideVectors(), buffer, radius, kernel);
}

void GaussianBlurPortable(PixelView buffer, int radius, const std::vector<int>& kernel) {
    GaussianBlurWith(false, buffer, radius, kernel);
}

bool GaussianBlurHasWideStep() {
    return HasWideVectors();
}

}  // namespace Raster
