#include "effects/raster/Filters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Raster {

std::vector<int> MakeGaussianKernel(float sigma, int radius) {
    if (radius < 0)
        return {};
    std::vector<float> weights(static_cast<std::size_t>(2 * radius + 1));
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i) {
        const float ratio = sigma > 0.0f ? static_cast<float>(i) / sigma : (i == 0 ? 0.0f : 1e6f);
        const float w = i == 0 ? 1.0f : std::exp(-(ratio * ratio) / 2.0f);
        weights[static_cast<std::size_t>(i + radius)] = w;
        sum += w;
    }
    std::vector<int> kernel(weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i)
        kernel[i] = static_cast<int>(weights[i] / sum * 65536.0f + 0.5f);
    return kernel;
}

void GaussianBlur(PixelView buffer, int radius, const std::vector<int>& kernel) {
    if (buffer.Empty() || radius < 0 || kernel.size() != static_cast<std::size_t>(2 * radius + 1))
        return;
    const int w = buffer.width;
    const int h = buffer.height;
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;

    // Premultiplied copy: colour × alpha / 255, alpha kept.
    std::vector<std::uint8_t> premultiplied(rowBytes * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = buffer.Row(y);
        std::uint8_t* out = premultiplied.data() + rowBytes * static_cast<std::size_t>(y);
        for (int x = 0; x < w; ++x) {
            const unsigned a = in[x * 4 + 3];
            out[x * 4 + 0] = static_cast<std::uint8_t>(in[x * 4 + 0] * a / 255);
            out[x * 4 + 1] = static_cast<std::uint8_t>(in[x * 4 + 1] * a / 255);
            out[x * 4 + 2] = static_cast<std::uint8_t>(in[x * 4 + 2] * a / 255);
            out[x * 4 + 3] = static_cast<std::uint8_t>(a);
        }
    }

    // Column pass, one output row at a time so every inner loop runs along a row.
    std::vector<std::uint32_t> acc(rowBytes);
    for (int y = 0; y < h; ++y) {
        std::fill(acc.begin(), acc.end(), 0u);
        const int j0 = std::max(0, radius - y);
        const int j1 = std::min(2 * radius, radius + (h - 1 - y));
        for (int j = j0; j <= j1; ++j) {
            const std::uint32_t weight = static_cast<std::uint32_t>(kernel[static_cast<std::size_t>(j)]);
            const std::uint8_t* in = premultiplied.data() + rowBytes * static_cast<std::size_t>(y + j - radius);
            for (std::size_t b = 0; b < rowBytes; ++b)
                acc[b] += weight * in[b];
        }
        std::uint8_t* out = buffer.Row(y);
        for (std::size_t b = 0; b < rowBytes; ++b)
            out[b] = static_cast<std::uint8_t>(std::min<std::uint32_t>(acc[b] >> 16, 255));
    }

    // Row pass, then colour back from premultiplied.
    std::vector<std::uint8_t> line(rowBytes);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = buffer.Row(y);
        std::memcpy(line.data(), row, rowBytes);
        std::fill(acc.begin(), acc.end(), 0u);
        for (int j = 0; j <= 2 * radius; ++j) {
            const int shift = j - radius; // output x reads x + shift
            const int xs = std::max(0, -shift);
            const int xe = std::min(w, w - shift);
            if (xs >= xe)
                continue;
            const std::uint32_t weight = static_cast<std::uint32_t>(kernel[static_cast<std::size_t>(j)]);
            std::uint32_t* target = acc.data() + static_cast<std::size_t>(xs) * 4;
            const std::uint8_t* in = line.data() + static_cast<std::size_t>(xs + shift) * 4;
            const std::size_t count = static_cast<std::size_t>(xe - xs) * 4;
            for (std::size_t b = 0; b < count; ++b)
                target[b] += weight * in[b];
        }
        for (int x = 0; x < w; ++x) {
            std::uint32_t c[4];
            for (int b = 0; b < 4; ++b)
                c[b] = std::min<std::uint32_t>(acc[static_cast<std::size_t>(x) * 4 + b] >> 16, 255);
            const std::uint32_t a = c[3];
            if (a > 0 && a < 255)
                for (int b = 0; b < 3; ++b)
                    c[b] = std::min<std::uint32_t>(c[b] * 255 / a, 255);
            for (int b = 0; b < 4; ++b)
                row[x * 4 + b] = static_cast<std::uint8_t>(c[b]);
        }
    }
}

} // namespace Raster
