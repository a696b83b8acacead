#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "effects/raster/Filters.h"

namespace Raster {

namespace {

// The HSL saturation s of a colour from its spread (max − min) and sum (max + min):
// spread × 255 / sum when sum < 256, else spread × 255 / (510 − sum). A table turns the
// two divisions per pixel into one look-up.
const std::array<std::uint8_t, 256 * 511>& SaturationTable() {
    static const auto table = [] {
        auto t = std::make_unique<std::array<std::uint8_t, 256 * 511>>();
        for (int spread = 0; spread < 256; ++spread) {
            for (int sum = 0; sum < 511; ++sum) {
                int s = 0;
                if (spread > 0 && spread <= sum && sum <= 510 - spread) {
                    s = sum < 256 ? spread * 255 / sum : spread * 255 / (510 - sum);
                }
                (*t)[static_cast<std::size_t>(spread) * 511 + static_cast<std::size_t>(sum)] =
                    static_cast<std::uint8_t>(std::min(s, 255));
            }
        }
        return t;
    }();
    return *table;
}

}  // namespace

void AdjustSaturation(PixelView buffer, int amount) {
    if (buffer.Empty()) {
        return;
    }
    // The change factor v depends only on the pixel's saturation: one table per call.
    std::array<int, 256> factor{};
    for (int s = 0; s < 256; ++s) {
        if (amount < 0) {
            factor[static_cast<std::size_t>(s)] = amount;
        } else {
            int w = s + amount <= 255 ? 255 - amount : s;
            w = std::max(w, 1);  // amount 255 on a dull pixel: the steepest finite change
            factor[static_cast<std::size_t>(s)] = 65025 / w - 255;
        }
    }
    const auto& table = SaturationTable();
    for (int y = 0; y < buffer.height; ++y) {
        std::uint8_t* px = buffer.Row(y);
        for (int x = 0; x < buffer.width; ++x, px += 4) {
            const int b = px[0], g = px[1], r = px[2];
            const int hi = std::max({b, g, r});
            const int lo = std::min({b, g, r});
            if (hi == lo) {
                continue;
            }
            const int l = (hi + lo) / 2;
            const int s =
                table[static_cast<std::size_t>(hi - lo) * 511 + static_cast<std::size_t>(hi + lo)];
            const int v = factor[static_cast<std::size_t>(s)];
            // ⌊v × (c − L) / 256⌋: the arithmetic shift floors negative products.
            px[0] = static_cast<std::uint8_t>(std::clamp(b + ((v * (b - l)) >> 8), 0, 255));
            px[1] = static_cast<std::uint8_t>(std::clamp(g + ((v * (g - l)) >> 8), 0, 255));
            px[2] = static_cast<std::uint8_t>(std::clamp(r + ((v * (r - l)) >> 8), 0, 255));
        }
    }
}

}  // namespace Raster
