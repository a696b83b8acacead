#include "effects/raster/WarpQuad.h"

#include <algorithm>
#include <cmath>

#include "effects/raster/PixelOps.h"

namespace Raster {

namespace {

// Convex and simple: every turn goes the same way and the quad encloses some area.
bool IsConvex(const Quad& q) {
    bool positive = false;
    bool negative = false;
    for (int i = 0; i < 4; ++i) {
        const PointF& a = q.p[i];
        const PointF& b = q.p[(i + 1) % 4];
        const PointF& c = q.p[(i + 2) % 4];
        const double cross = static_cast<double>(b.x - a.x) * (c.y - b.y) -
                             static_cast<double>(b.y - a.y) * (c.x - b.x);
        positive |= cross > 0;
        negative |= cross < 0;
    }
    if (positive == negative) {
        return false;  // mixed turns (crossing or dented), or no area at all
    }
    // Four same-way turns can still wind twice around if a diagonal pair crosses; the
    // diagonals of a convex quad always separate the other two corners.
    auto side = [](const PointF& a, const PointF& b, const PointF& p) {
        return static_cast<double>(b.x - a.x) * (p.y - a.y) -
               static_cast<double>(b.y - a.y) * (p.x - a.x);
    };
    return side(q.p[0], q.p[2], q.p[1]) * side(q.p[0], q.p[2], q.p[3]) < 0 &&
           side(q.p[1], q.p[3], q.p[0]) * side(q.p[1], q.p[3], q.p[2]) < 0;
}

// Rows of the inverse mapping from a destination point (x, y, 1) to homogeneous source
// coordinates.
struct Inverse {
    double m[3][3];
};

// The unit square's corners (0,0), (1,0), (1,1), (0,1) onto the quad, then inverted
// through the adjugate and scaled onto the source rectangle.
Inverse BuildInverse(const Quad& q, double sl, double st, double sw, double sh) {
    const double x0 = q.p[0].x, y0 = q.p[0].y, x1 = q.p[1].x, y1 = q.p[1].y;
    const double x2 = q.p[2].x, y2 = q.p[2].y, x3 = q.p[3].x, y3 = q.p[3].y;
    const double sx = x0 - x1 + x2 - x3;
    const double sy = y0 - y1 + y2 - y3;
    double g = 0, h = 0;
    if (std::fabs(sx) >= 0.001 || std::fabs(sy) >= 0.001) {
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double den = dx1 * dy2 - dx2 * dy1;
        if (std::fabs(den) >= 0.001) {
            g = (sx * dy2 - dx2 * sy) / den;
            h = (dx1 * sy - sx * dy1) / den;
        }
    }
    const double a = x1 - x0 + g * x1, b = x3 - x0 + h * x3, c = x0;
    const double d = y1 - y0 + g * y1, e = y3 - y0 + h * y3, f = y0;
    // Adjugate of [[a b c] [d e f] [g h 1]].
    const double adj[3][3] = {
        {e - f * h, c * h - b, b * f - c * e},
        {f * g - d, a - c * g, c * d - a * f},
        {d * h - e * g, b * g - a * h, a * e - b * d},
    };
    // Normalised by the largest weight so the float loop works with moderate magnitudes.
    const double scale =
        std::max({std::fabs(adj[2][0]), std::fabs(adj[2][1]), std::fabs(adj[2][2]), 1e-30});
    Inverse inv;
    for (int col = 0; col < 3; ++col) {
        inv.m[0][col] = (sw * adj[0][col] + sl * adj[2][col]) / scale;
        inv.m[1][col] = (sh * adj[1][col] + st * adj[2][col]) / scale;
        inv.m[2][col] = adj[2][col] / scale;
    }
    return inv;
}

// The columns of row y (pixel centre) covered by the convex quad, widened by a pixel so
// rounding never loses an edge pixel; the sampling test decides the exact coverage.
bool RowSpan(const Quad& q, float y, float& from, float& to) {
    float lo = 1e30f, hi = -1e30f;
    for (int i = 0; i < 4; ++i) {
        const PointF& a = q.p[i];
        const PointF& b = q.p[(i + 1) % 4];
        if ((y < std::min(a.y, b.y) - 1.0f) || (y > std::max(a.y, b.y) + 1.0f)) {
            continue;
        }
        float x;
        if (std::fabs(b.y - a.y) < 1e-6f) {
            lo = std::min({lo, a.x, b.x});
            hi = std::max({hi, a.x, b.x});
            continue;
        }
        const float t = std::clamp((y - a.y) / (b.y - a.y), 0.0f, 1.0f);
        x = a.x + t * (b.x - a.x);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    from = lo - 1.0f;
    to = hi + 1.0f;
    return lo <= hi;
}

}  // namespace

Quad QuadOf(const RectF& rect) {
    return Quad{{{rect.left, rect.top},
                 {rect.right, rect.top},
                 {rect.right, rect.bottom},
                 {rect.left, rect.bottom}}};
}

int WarpQuad(ConstPixelView src, const RectI& srcRect, const Quad& quad, const RectI& dstBounds,
             PixelView dst, std::uint32_t background, bool fill) {
    if (src.Empty() || dst.Empty() || !IsConvex(quad)) {
        return 0;
    }
    const int sl = std::max(srcRect.left, 0);
    const int st = std::max(srcRect.top, 0);
    const int sr = std::min(srcRect.right, src.width) - 1;
    const int sb = std::min(srcRect.bottom, src.height) - 1;
    if (sl > sr || st > sb) {
        return 0;
    }

    const int bl = std::max(dstBounds.left, 0);
    const int bt = std::max(dstBounds.top, 0);
    const int br = std::min(dstBounds.right, dst.width);
    const int bb = std::min(dstBounds.bottom, dst.height);
    if (fill) {
        FillPixels(dst, bl, bt, br, bb, background);
    }

    float minX = quad.p[0].x, maxX = minX, minY = quad.p[0].y, maxY = minY;
    for (const PointF& p : quad.p) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const int x0 = std::max(bl, static_cast<int>(std::floor(std::max(minX, -1.0f))));
    const int x1 = std::min(br, static_cast<int>(std::ceil(std::min(maxX, 1e9f))) + 1);
    const int y0 = std::max(bt, static_cast<int>(std::floor(std::max(minY, -1.0f))));
    const int y1 = std::min(bb, static_cast<int>(std::ceil(std::min(maxY, 1e9f))) + 1);
    if (x0 >= x1 || y0 >= y1) {
        return 1;
    }

    const Inverse inv = BuildInverse(quad, sl, st, sr - sl, sb - st);
    const float a00 = static_cast<float>(inv.m[0][0]), a01 = static_cast<float>(inv.m[0][1]),
                a02 = static_cast<float>(inv.m[0][2]);
    const float a10 = static_cast<float>(inv.m[1][0]), a11 = static_cast<float>(inv.m[1][1]),
                a12 = static_cast<float>(inv.m[1][2]);
    const float a20 = static_cast<float>(inv.m[2][0]), a21 = static_cast<float>(inv.m[2][1]),
                a22 = static_cast<float>(inv.m[2][2]);
    // Accept a sampled position only within half a pixel of the source rectangle, which
    // also rejects NaN and values too large to convert.
    const float loU = sl - 0.5f, hiU = sr + 0.5f, loV = st - 0.5f, hiV = sb + 0.5f;

    for (int y = y0; y < y1; ++y) {
        float from, to;
        if (!RowSpan(quad, static_cast<float>(y), from, to)) {
            continue;
        }
        const int xs = std::max(x0, static_cast<int>(std::floor(std::max(from, -1.0f))));
        const int xe = std::min(x1, static_cast<int>(std::ceil(std::min(to, 1e9f))) + 1);
        if (xs >= xe) {
            continue;
        }
        const float fy = static_cast<float>(y);
        const float rowU = a01 * fy + a02;
        const float rowV = a11 * fy + a12;
        const float rowW = a21 * fy + a22;
        std::uint32_t* out = dst.PixelRow(y);
        for (int x = xs; x < xe; ++x) {
            const float fx = static_cast<float>(x);
            const float w = a20 * fx + rowW;
            const float u = (a00 * fx + rowU) / w;
            const float v = (a10 * fx + rowV) / w;
            if (!(u >= loU && u <= hiU && v >= loV && v <= hiV)) {
                continue;
            }
            const int iu = NearestEvenInt(u);
            const int iv = NearestEvenInt(v);
            if (iu < sl || iu > sr || iv < st || iv > sb) {
                continue;
            }
            out[x] = src.PixelRow(iv)[iu];
        }
    }
    return 1;
}

int WarpQuad(ConstPixelView src, const Quad& quad, const RectI& dstBounds, PixelView dst,
             std::uint32_t background, bool fill) {
    return WarpQuad(src, RectI{0, 0, src.width, src.height}, quad, dstBounds, dst, background,
                    fill);
}

}  // namespace Raster
