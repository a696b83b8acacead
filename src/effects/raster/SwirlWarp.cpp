#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/raster/Filters.h"

namespace Raster {

namespace {

// Four pixels of a row at once; one sine and cosine per pixel dominate the cost, so they
// are computed here in vector form instead of by the library one value at a time.
typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));

Float4 Splat(float v) {
    return Float4{v, v, v, v};
}

Float4 Sqrt(Float4 v) {
#if defined(__SSE__)
    return __builtin_ia32_sqrtps(v);
#else
    return Float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// Sine and cosine (about one unit in the last place over the reduced range): the angle is
// reduced by multiples of π/2 in two parts, then minimax polynomials on [−π/4, π/4] and
// the quadrant pick the results. Callers keep |phi| below about 10^5.
void SinCos(Float4 phi, Float4& sine, Float4& cosine) {
    const Float4 quadrantF = (phi * Splat(0.63661977f) + Splat(12582912.0f)) - Splat(12582912.0f);
    const Int4 quadrant = __builtin_convertvector(quadrantF, Int4);
    const Float4 x =
        ((phi - quadrantF * Splat(1.5703125f)) - quadrantF * Splat(4.837512969970703125e-4f)) -
        quadrantF * Splat(7.54978995489188216e-8f);
    const Float4 z = x * x;
    const Float4 s = x + x * z *
                             (Splat(-1.6666654611e-1f) +
                              z * (Splat(8.3321608736e-3f) + z * Splat(-1.9515295891e-4f)));
    const Float4 c = Splat(1.0f) - Splat(0.5f) * z +
                     z * z *
                         (Splat(4.166664568298827e-2f) +
                          z * (Splat(-1.388731625493765e-3f) + z * Splat(2.443315711809948e-5f)));
    const Int4 q = quadrant & 3;
    const Int4 swap = (q & 1) != 0;
    Float4 sn = swap ? c : s;
    Float4 cs = swap ? s : c;
    sn = ((q == 2) | (q == 3)) ? -sn : sn;
    cs = ((q == 1) | (q == 2)) ? -cs : cs;
    sine = sn;
    cosine = cs;
}

}  // namespace

void SwirlWarp(ConstPixelView src, PixelView dst, float s) {
    const int w = dst.width;
    const int h = dst.height;
    if (src.Empty() || dst.Empty() || src.width != w || src.height != h) {
        return;
    }
    // At strength 1 the spread (1 − s) vanishes and every point flies off to infinity.
    const float spread = 1.0f - s;
    if (!(std::fabs(spread) > 1e-6f)) {
        return;
    }
    const float halfW = static_cast<float>(w) / 2;
    const float halfH = static_cast<float>(h) / 2;
    const float stepX = 2.0f / static_cast<float>(w);
    const float stepY = 2.0f / static_cast<float>(h);

    // Positions accumulated step by step, padded to whole vectors.
    const int padded = (w + 3) & ~3;
    std::vector<float> xs(static_cast<std::size_t>(padded), 2.0f);
    float x = -1.0f;
    for (int j = 0; j < w; ++j, x += stepX) {
        xs[static_cast<std::size_t>(j)] = x;
    }

    float y = -1.0f;
    for (int i = 0; i < h; ++i, y += stepY) {
        std::uint32_t* out = dst.PixelRow(i);
        const Float4 yv = Splat(y);
        for (int j = 0; j < padded; j += 4) {
            Float4 xv;
            __builtin_memcpy(&xv, &xs[static_cast<std::size_t>(j)], sizeof xv);
            const Float4 rho2 = xv * xv + yv * yv;
            const Float4 m = (Splat(1.0f) - Splat(s) * rho2) / Splat(spread);
            const Float4 scale = m < 0 ? -m : m;
            const Float4 r = scale * Sqrt(rho2);
            // r cos θ and r sin θ with θ = s / r + atan2(y, x), expanded so that no
            // arc tangent is needed. r = 0 (the exact centre) has no direction: skipped.
            const Int4 moving = r > Splat(1e-6f);
            const Float4 phi = moving ? Splat(s) / (moving ? r : Splat(1.0f)) : Splat(0.0f);
            Float4 sn, cs;
            SinCos(phi, sn, cs);
            const Float4 px = (scale * (xv * cs - yv * sn) + Splat(1.0f)) * Splat(halfW);
            const Float4 py = (scale * (xv * sn + yv * cs) + Splat(1.0f)) * Splat(halfH);
            const Int4 inside = moving & (px > Splat(-1.0f)) & (px < Splat(static_cast<float>(w))) &
                                (py > Splat(-1.0f)) & (py < Splat(static_cast<float>(h)));
            // Nearest, halves to even, by the float addition's own rounding.
            const Float4 shift = Splat(12582912.0f);
            const Int4 sx =
                __builtin_convertvector(inside ? (px + shift) - shift : Splat(-1.0f), Int4);
            const Int4 sy =
                __builtin_convertvector(inside ? (py + shift) - shift : Splat(-1.0f), Int4);
            const int lanes = std::min(4, w - j);
            for (int lane = 0; lane < lanes; ++lane) {
                if (sx[lane] < 0 || sx[lane] >= w || sy[lane] < 0 || sy[lane] >= h) {
                    continue;
                }
                out[j + lane] = src.PixelRow(sy[lane])[sx[lane]];
            }
        }
    }
}

}  // namespace Raster
