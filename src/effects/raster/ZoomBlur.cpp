#include "effects/raster/Filters.h"

#include "effects/raster/PixelOps.h"

#include <cmath>
#include <cstdint>

namespace Raster {

namespace {

// Source positions of every sample along one axis, and how many leading samples stay
// inside the image (scales grow, so once outside a pixel's samples stay outside).
struct AxisSamples {
    std::vector<int> position; // [sample × length + index]
    std::vector<int> inside;   // [index]
};

AxisSamples SampleAxis(int length, int samples) {
    AxisSamples axis;
    axis.position.resize(static_cast<std::size_t>(samples) * static_cast<std::size_t>(length));
    axis.inside.assign(static_cast<std::size_t>(length), samples);
    const int centre = length / 2;
    for (int s = 0; s < samples; ++s) {
        const float scale = 1.0f + 0.02f * static_cast<float>(s);
        for (int i = 0; i < length; ++i) {
            const int p = centre + static_cast<int>(std::round(scale * static_cast<float>(i - centre)));
            axis.position[static_cast<std::size_t>(s) * static_cast<std::size_t>(length) + static_cast<std::size_t>(i)] = p;
            if ((p < 0 || p >= length) && axis.inside[static_cast<std::size_t>(i)] > s)
                axis.inside[static_cast<std::size_t>(i)] = s;
        }
    }
    return axis;
}

} // namespace

void ZoomBlur(PixelView dst, ConstPixelView src, int samples) {
    const int w = dst.width;
    const int h = dst.height;
    if (dst.Empty() || src.Empty() || src.width != w || src.height != h)
        return;
    if (samples <= 0) {
        CopyPixels(dst, 0, 0, w, h, src, 0, 0);
        return;
    }
    const AxisSamples cols = SampleAxis(w, samples);
    const AxisSamples rows = SampleAxis(h, samples);
    for (int i = 0; i < h; ++i) {
        std::uint8_t* out = dst.Row(i);
        const int rowInside = rows.inside[static_cast<std::size_t>(i)];
        for (int j = 0; j < w; ++j) {
            const int k = std::min(rowInside, cols.inside[static_cast<std::size_t>(j)]);
            if (k <= 0)
                continue;
            std::uint32_t sum[4] = {0, 0, 0, 0};
            for (int s = 0; s < k; ++s) {
                const std::size_t base = static_cast<std::size_t>(s);
                const int sy = rows.position[base * static_cast<std::size_t>(h) + static_cast<std::size_t>(i)];
                const int sx = cols.position[base * static_cast<std::size_t>(w) + static_cast<std::size_t>(j)];
                const std::uint8_t* p = src.Row(sy) + sx * 4;
                sum[0] += p[0];
                sum[1] += p[1];
                sum[2] += p[2];
                sum[3] += p[3];
            }
            const std::uint32_t alpha = sum[3] / static_cast<std::uint32_t>(k);
            std::uint8_t* px = out + j * 4;
            px[3] = static_cast<std::uint8_t>(alpha);
            if (alpha == 0)
                continue;
            const std::uint32_t divisor = static_cast<std::uint32_t>(k) * alpha;
            for (int b = 0; b < 3; ++b)
                px[b] = static_cast<std::uint8_t>(std::min<std::uint32_t>(sum[b] * 255 / divisor, 255));
        }
    }
}

} // namespace Raster
