#include "effects/raster/Filters.h"
#include "effects/raster/Geometry.h"

#include <cmath>

namespace Raster {

void SwirlWarp(ConstPixelView src, PixelView dst, float s) {
    const int w = dst.width;
    const int h = dst.height;
    if (src.Empty() || dst.Empty() || src.width != w || src.height != h)
        return;
    // At strength 1 the spread (1 − s) vanishes and every point flies off to infinity.
    const float spread = 1.0f - s;
    if (!(std::fabs(spread) > 1e-6f))
        return;
    const float halfW = static_cast<float>(w) / 2;
    const float halfH = static_cast<float>(h) / 2;
    const float stepX = 2.0f / static_cast<float>(w);
    const float stepY = 2.0f / static_cast<float>(h);
    float y = -1.0f;
    for (int i = 0; i < h; ++i, y += stepY) {
        std::uint32_t* out = dst.PixelRow(i);
        float x = -1.0f;
        for (int j = 0; j < w; ++j, x += stepX) {
            const float rho2 = x * x + y * y;
            const float m = (1.0f - s * rho2) / spread;
            const float scale = std::fabs(m);
            // r = |m| × ρ; r cos θ and r sin θ expand cos(s/r + atan2(y, x)) so that one
            // sine and cosine per pixel suffice.
            const float r = scale * std::sqrt(rho2);
            if (!(r > 0.0f))
                continue;
            float sn, cs;
            const float phi = s / r;
            sn = std::sin(phi);
            cs = std::cos(phi);
            const float px = (scale * (x * cs - y * sn) + 1.0f) * halfW;
            const float py = (scale * (x * sn + y * cs) + 1.0f) * halfH;
            if (!(px > -1.0f && px < static_cast<float>(w) && py > -1.0f && py < static_cast<float>(h)))
                continue;
            const int sx = NearestEvenInt(px);
            const int sy = NearestEvenInt(py);
            if (sx < 0 || sx >= w || sy < 0 || sy >= h)
                continue;
            out[j] = src.PixelRow(sy)[sx];
        }
    }
}

} // namespace Raster
