#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "effects/raster/Filters.h"
#include "effects/raster/PixelOps.h"
#include "effects/raster/WideVectors.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VCX_ZOOM_BLUR_PERMUTE 1
#endif

namespace Raster {

namespace {

constexpr int kMaxSamples = 255;

// One pixel's channel sums; 255 samples of 255 still fit 16 bits.
typedef std::uint16_t Sum4 __attribute__((vector_size(8)));
typedef std::uint8_t Byte4 __attribute__((vector_size(4)));
typedef std::uint16_t Sum8 __attribute__((vector_size(16)));
typedef std::uint8_t Byte8 __attribute__((vector_size(8)));

// Source positions of every sample along one axis, and how many leading samples stay
// inside the image: the scales grow, so a sample once outside stays outside.
struct AxisSamples {
    std::vector<int> position;  // [sample × length + index]
    std::vector<int> inside;    // [index]
    // Per sample, the index range [first, last) whose sample lies inside.
    std::vector<int> first, last;
    // Per sample, whether every four neighbouring indices sample positions within eight.
    std::vector<char> fitsEightWide;
};

AxisSamples SampleAxis(int length, int samples) {
    AxisSamples axis;
    const std::size_t n = static_cast<std::size_t>(length);
    axis.position.resize(static_cast<std::size_t>(samples) * n);
    axis.inside.assign(n, samples);
    axis.first.assign(static_cast<std::size_t>(samples), 0);
    axis.last.assign(static_cast<std::size_t>(samples), 0);
    axis.fitsEightWide.assign(static_cast<std::size_t>(samples), 1);
    const int centre = length / 2;
    for (int s = 0; s < samples; ++s) {
        const float scale = 1.0f + 0.02f * static_cast<float>(s);
        int* row = axis.position.data() + static_cast<std::size_t>(s) * n;
        for (int i = 0; i < length; ++i) {
            row[i] = centre + static_cast<int>(std::round(scale * static_cast<float>(i - centre)));
            if ((row[i] < 0 || row[i] >= length) && axis.inside[static_cast<std::size_t>(i)] > s) {
                axis.inside[static_cast<std::size_t>(i)] = s;
            }
            if (i >= 3 && row[i] - row[i - 3] > 7) {
                axis.fitsEightWide[static_cast<std::size_t>(s)] = 0;
            }
        }
    }
    // A pixel's samples stop at its first one outside, so sample s counts where all of
    // samples 0..s were inside: an interval around the centre.
    for (int s = 0; s < samples; ++s) {
        int lo = 0, hi = length;
        while (lo < hi && axis.inside[static_cast<std::size_t>(lo)] <= s) {
            ++lo;
        }
        while (hi > lo && axis.inside[static_cast<std::size_t>(hi - 1)] <= s) {
            --hi;
        }
        axis.first[static_cast<std::size_t>(s)] = lo;
        axis.last[static_cast<std::size_t>(s)] = hi;
    }
    return axis;
}

// Adds the pixels in[column[j]] to acc[j] for j in [j, j1): one sample along one row.
void AddSampleRow(Sum4* acc, const std::uint8_t* in, const int* column, int j, int j1) {
    // Two pixels an iteration: one 16-byte add for both sums.
    for (; j + 1 < j1; j += 2) {
        Byte8 p;
        std::memcpy(&p, in + column[j] * 4, 4);
        std::memcpy(reinterpret_cast<std::uint8_t*>(&p) + 4, in + column[j + 1] * 4, 4);
        Sum8 pair;
        std::memcpy(&pair, acc + j, sizeof pair);
        pair += __builtin_convertvector(p, Sum8);
        std::memcpy(acc + j, &pair, sizeof pair);
    }
    for (; j < j1; ++j) {
        Byte4 p;
        std::memcpy(&p, in + column[j] * 4, 4);
        acc[j] += __builtin_convertvector(p, Sum4);
    }
}

#ifdef VCX_ZOOM_BLUR_PERMUTE
// The same sums, four pixels a step. Four neighbouring pixels sample columns at most eight
// apart (AxisSamples::fitsEightWide), so one load of eight source pixels holds all four and a lane
// permutation picks them out: no load per pixel, which is where the scalar step spends its
// time. Loads stay inside the row (`rowPixels`); the rest of the row takes the scalar step.
__attribute__((target("avx2"), always_inline)) inline void AddFourPermuted(Sum4* acc,
                                                                           const std::uint8_t* in,
                                                                           const int* column) {
    const int base = column[0];
    const __m128i offsets = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(column)),
                                          _mm_set1_epi32(base));
    const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + base * 4));
    const __m256i picked = _mm256_permutevar8x32_epi32(eight, _mm256_castsi128_si256(offsets));
    const __m256i widened = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(picked));
    auto* out = reinterpret_cast<__m256i*>(acc);
    _mm256_storeu_si256(out, _mm256_add_epi16(_mm256_loadu_si256(out), widened));
}

__attribute__((target("avx2"))) void AddSampleRowPermuted(Sum4* acc, const std::uint8_t* in,
                                                          const int* column, int j, int j1,
                                                          int rowPixels) {
    for (; j + 4 <= j1 && column[j] + 8 <= rowPixels; j += 4) {
        AddFourPermuted(acc + j, in, column + j);
    }
    AddSampleRow(acc, in, column, j, j1);
}
#endif

void ZoomBlurWith([[maybe_unused]] bool wide, PixelView dst, ConstPixelView src, int samples) {
    const int w = dst.width;
    const int h = dst.height;
    if (dst.Empty() || src.Empty() || src.width != w || src.height != h) {
        return;
    }
    if (samples <= 0) {
        CopyPixels(dst, 0, 0, w, h, src, 0, 0);
        return;
    }
    samples = std::min(samples, kMaxSamples);
    const AxisSamples cols = SampleAxis(w, samples);
    const AxisSamples rows = SampleAxis(h, samples);
    const std::size_t width = static_cast<std::size_t>(w);

    // ceil(2^32 / k) turns the division of an alpha sum by the sample count into a
    // multiplication, exact for sums up to 255 × kMaxSamples.
    std::array<std::uint64_t, kMaxSamples + 1> perCount{};
    for (std::uint64_t k = 1; k <= kMaxSamples; ++k) {
        perCount[k] = ((std::uint64_t{1} << 32) + k - 1) / k;
    }

    std::vector<Sum4> sum(width);
    for (int i = 0; i < h; ++i) {
        std::fill(sum.begin(), sum.end(), Sum4{0, 0, 0, 0});
        const int rowSamples = rows.inside[static_cast<std::size_t>(i)];
        // Sample by sample along the row: sequential reads instead of one gather per pixel.
        for (int s = 0; s < rowSamples; ++s) {
            const std::uint8_t* in =
                src.Row(rows.position[static_cast<std::size_t>(s) * static_cast<std::size_t>(h) +
                                      static_cast<std::size_t>(i)]);
            const int* column = cols.position.data() + static_cast<std::size_t>(s) * width;
            const int j0 = cols.first[static_cast<std::size_t>(s)];
            const int j1 = cols.last[static_cast<std::size_t>(s)];
#ifdef VCX_ZOOM_BLUR_PERMUTE
            if (wide && cols.fitsEightWide[static_cast<std::size_t>(s)]) {
                AddSampleRowPermuted(sum.data(), in, column, j0, j1, w);
                continue;
            }
#endif
            AddSampleRow(sum.data(), in, column, j0, j1);
        }
        std::uint8_t* out = dst.Row(i);
        for (int j = 0; j < w; ++j) {
            const int k = std::min(rowSamples, cols.inside[static_cast<std::size_t>(j)]);
            if (k <= 0) {
                continue;
            }
            const Sum4 total = sum[static_cast<std::size_t>(j)];
            const std::uint32_t alpha = static_cast<std::uint32_t>(
                (std::uint64_t{total[3]} * perCount[static_cast<std::size_t>(k)]) >> 32);
            std::uint8_t* px = out + j * 4;
            px[3] = static_cast<std::uint8_t>(alpha);
            if (alpha == 0) {
                continue;
            }
            // Colour = sum × 255 / (k × alpha).
            const std::uint32_t divisor = static_cast<std::uint32_t>(k) * alpha;
            if (alpha == 255) {
                for (int b = 0; b < 3; ++b) {
                    px[b] = static_cast<std::uint8_t>(std::min<std::uint64_t>(
                        (std::uint64_t{total[b]} * perCount[static_cast<std::size_t>(k)]) >> 32,
                        255));
                }
            } else {
                for (int b = 0; b < 3; ++b) {
                    px[b] = static_cast<std::uint8_t>(
                        std::min<std::uint32_t>(std::uint32_t{total[b]} * 255 / divisor, 255));
                }
            }
        }
    }
}

}  // namespace

void ZoomBlur(PixelView dst, ConstPixelView src, int samples) {
    ZoomBlurWith(HasWideVectors(), dst, src, samples);
}

void ZoomBlurPortable(PixelView dst, ConstPixelView src, int samples) {
    ZoomBlurWith(false, dst, src, samples);
}

bool ZoomBlurHasWideStep() {
    return HasWideVectors();
}

}  // namespace Raster
