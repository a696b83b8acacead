#include "effects/raster/Camera.h"

#include <cmath>

namespace Raster {

namespace {

struct Vec3 {
    float x, y, z;
};

Quad Degenerate(PointF centre) {
    Quad q;
    for (auto& p : q.p) {
        p = {RoundHalfAway(centre.x), RoundHalfAway(centre.y)};
    }
    return q;
}

// Projects the camera-transformed corners onto z = plane from the eye at (0, 0, eyeZ),
// negating y (the model's y points up), then moves them by `centre`. A corner on the
// eye's side of the eye plane cannot be projected: the quad collapses.
Quad ProjectCorners(const Camera& camera, const Vec3 (&corners)[4], float plane, float eyeZ,
                    PointF centre) {
    Quad q;
    for (int i = 0; i < 4; ++i) {
        float x, y, z;
        camera.Transform(corners[i].x, corners[i].y, corners[i].z, x, y, z);
        const float depth = z - eyeZ;
        const float reach = plane - eyeZ;
        if (std::fabs(depth) < 1e-6f || (depth > 0) != (reach > 0)) {
            return Degenerate(centre);
        }
        const float f = reach / depth;
        q.p[i] = {RoundHalfAway(x * f + centre.x), RoundHalfAway(-(y * f) + centre.y)};
    }
    return q;
}

}  // namespace

void Camera::Reset() {
    for (auto& row : m) {
        for (auto& v : row) {
            v = 0.0f;
        }
    }
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
}

void Camera::RotateAboutY(float theta) {
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    m[0][0] = c;
    m[0][2] = -s;
    m[2][0] = s;
    m[2][2] = c;
}

void Camera::RotateAboutX(float theta) {
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    m[1][1] = c;
    m[1][2] = s;
    m[2][1] = -s;
    m[2][2] = c;
}

void Camera::SetTranslation(float x, float y, float z) {
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
}

void Camera::Transform(float x, float y, float z, float& ox, float& oy, float& oz) const {
    ox = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    oy = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    oz = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
}

Quad ProjectRect(const Camera& camera, const RectF& rect, PointF centre) {
    const float l = rect.left - centre.x;
    const float t = rect.top - centre.y;
    const float r = rect.right - centre.x;
    const float b = rect.bottom - centre.y;
    const PointF corners[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    Quad q;
    for (int i = 0; i < 4; ++i) {
        float x, y, z;
        camera.Transform(corners[i].x, corners[i].y, 0.0f, x, y, z);
        if (z >= Camera::kEyeZ - 1e-3f) {
            return Degenerate(centre);
        }
        const float f = (0.0f - Camera::kEyeZ) / (z - Camera::kEyeZ);
        q.p[i] = {RoundHalfAway(x * f + centre.x), RoundHalfAway(y * f + centre.y)};
    }
    return q;
}

Quad CubeFace(const Camera& camera, const RectF& rect, int face, float halfDepth, bool insideView) {
    const float w = rect.Width() / 2;
    const float h = rect.Height() / 2;
    const float d = halfDepth;
    const Vec3 v[8] = {
        {-w, h, d},  {w, h, d},  {w, -h, d},  {-w, -h, d},
        {-w, h, -d}, {w, h, -d}, {w, -h, -d}, {-w, -h, -d},
    };
    static constexpr int kFaces[6][4] = {
        {0, 1, 2, 3}, {1, 5, 6, 2}, {4, 0, 3, 7}, {5, 4, 7, 6}, {4, 5, 1, 0}, {3, 2, 6, 7},
    };
    const PointF centre{rect.left + w, rect.top + h};
    if (face < 0 || face > 5 || d <= 0) {
        return Degenerate(centre);
    }
    const Vec3 corners[4] = {v[kFaces[face][0]], v[kFaces[face][1]], v[kFaces[face][2]],
                             v[kFaces[face][3]]};
    const float eyeZ = insideView ? -10.0f * d : 10.0f * d;
    return ProjectCorners(camera, corners, d, eyeZ, centre);
}

Quad PrismFace(const Camera& camera, const RectF& rect, int face, bool horizontalAxis) {
    const float w = rect.Width() / 2;
    const float h = rect.Height() / 2;
    const PointF centre{rect.left + w, rect.top + h};
    // The triangle's side is the image's extent across the axis; r is its inradius, the
    // back edge lies at the circumradius 2r behind the axis.
    const float r = (horizontalAxis ? h : w) * std::tan(3.1415927f / 6.0f);
    if (face < 0 || face > 2 || r <= 0) {
        return Degenerate(centre);
    }
    const float back = -2.0f * r;
    Vec3 corners[4];
    if (!horizontalAxis) {
        const Vec3 faces[3][4] = {
            {{-w, h, r}, {w, h, r}, {w, -h, r}, {-w, -h, r}},
            {{w, h, r}, {0, h, back}, {0, -h, back}, {w, -h, r}},
            {{0, h, back}, {-w, h, r}, {-w, -h, r}, {0, -h, back}},
        };
        for (int i = 0; i < 4; ++i) {
            corners[i] = faces[face][i];
        }
    } else {
        const Vec3 faces[3][4] = {
            {{-w, h, r}, {w, h, r}, {w, -h, r}, {-w, -h, r}},
            {{-w, -h, r}, {w, -h, r}, {w, 0, back}, {-w, 0, back}},
            {{-w, 0, back}, {w, 0, back}, {w, h, r}, {-w, h, r}},
        };
        for (int i = 0; i < 4; ++i) {
            corners[i] = faces[face][i];
        }
    }
    return ProjectCorners(camera, corners, r, 10.0f * r, centre);
}

}  // namespace Raster
