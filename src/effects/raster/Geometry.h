#pragma once

#include <cmath>

namespace Raster {

struct PointF {
    float x = 0;
    float y = 0;
};

// Float rectangle; width = right − left, height = bottom − top.
struct RectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    void Deflate(float dx, float dy) {
        left += dx;
        top += dy;
        right -= dx;
        bottom -= dy;
    }
    void Inflate(float dx, float dy) { Deflate(-dx, -dy); }
};

// Integer rectangle, right and bottom exclusive.
struct RectI {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
};

// Corners in the order top-left, top-right, bottom-right, bottom-left.
struct Quad {
    PointF p[4];
};

// Nearest integer with halves away from zero (the rounding of projected corners).
inline float RoundHalfAway(float v) {
    return std::round(v);
}
// Nearest integer with halves to even (the rounding of sampled source positions).
inline float RoundHalfEven(float v) {
    return std::nearbyint(v);
}

// The same for |v| < 2^22, inline in pixel loops: adding and taking away 1.5 × 2^23
// leaves the float addition's own round-to-nearest-even to drop the fraction.
inline int NearestEvenInt(float v) {
    constexpr float kShift = 12582912.0f;
    return static_cast<int>((v + kShift) - kShift);
}

}  // namespace Raster
