#pragma once

#include "effects/raster/Geometry.h"

namespace Raster {

// Perspective camera: a 4 × 4 matrix in the row-vector convention ((x, y, z, 1) × M),
// looking from the eye (0, 0, 1000) at the plane z = 0.
class Camera {
public:
    static constexpr float kEyeZ = 1000.0f;

    Camera() { Reset(); }

    // M back to its starting value: identity rotation, no translation.
    void Reset();
    // Set the rotation part; angles in radians. Callers reset first.
    void RotateAboutY(float theta);
    void RotateAboutX(float theta);
    // Row 3 of M: where the object's origin is moved to (used to fly copies through space).
    void SetTranslation(float x, float y, float z);

    // (x, y, z, 1) × M.
    void Transform(float x, float y, float z, float& ox, float& oy, float& oz) const;

    float m[4][4] = {};
};

// The rectangle, centred on `centre`, transformed by the camera and projected onto z = 0
// from the eye; corners rounded half away from zero. With M at its starting value the
// result is the rectangle's own corners. A corner at or behind the eye makes the result
// degenerate (all corners at the centre), which the warp rejects.
Quad ProjectRect(const Camera& camera, const RectF& rect, PointF centre);

// Faces of the cube, corners ordered top-left, top-right, bottom-right, bottom-left.
enum CubeFaceIndex {
    kCubeFront = 0,
    kCubeRight = 1,
    kCubeLeft = 2,
    kCubeBack = 3,
    kCubeTop = 4,
    kCubeBottom = 5
};

// One face of a cube spanning `rect` (width × height) with depth 2 × halfDepth, turned by
// the camera's rotation about the rectangle's centre and projected from an eye at distance
// 10 × halfDepth. Outside view: the eye in front (z = 10d). Inside view: the eye behind the
// back wall (z = −10d), looking through it at the front wall, so the walls that turn into
// view recede towards their shared edge as the inside of a box does. Both project onto the
// front plane z = d, so the unturned front face is the rectangle itself.
Quad CubeFace(const Camera& camera, const RectF& rect, int face, float halfDepth,
              bool insideView = false);

// Faces of the equilateral triangular prism whose front face is the image.
enum PrismFaceIndex {
    kPrismFront = 0,
    kPrismNext =
        1,  // shares the front's right edge (vertical axis) or bottom edge (horizontal axis)
    kPrismPrevious =
        2,  // shares the front's left edge (vertical axis) or top edge (horizontal axis)
};

// One face of the prism spanning `rect`, turned by the camera's rotation about the axis
// through the prism's centre: the vertical axis unless `horizontalAxis`. The front face
// lies at depth r (the inradius: half the side × tan 30°), the back edge at −2r, the eye at
// z = 10r.
Quad PrismFace(const Camera& camera, const RectF& rect, int face, bool horizontalAxis);

}  // namespace Raster
