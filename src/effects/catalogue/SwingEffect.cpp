#include "effects/catalogue/SwingEffect.h"

#include <algorithm>

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/Camera.h"
#include "effects/raster/WarpQuad.h"

using namespace Catalogue;

void CSwingEffect::Prepare(TransitionItem&) {
    frameCount = 12;
}

void CSwingEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount)) {
        return;
    }
    const int k = static_cast<int>(item.frameIndex);
    // Negative angles turn the free (left) edge away from the eye, so the outline stays
    // inside the image's own size.
    const float angle = (item.Showing() ? k - 12 : 1 - k) / 24.0f * kPi;
    Raster::Camera camera;
    camera.RotateAboutY(angle);
    const Raster::RectF rect{0, 0, float(item.width - 1), float(item.height - 1)};
    Raster::Quad quad = Raster::ProjectRect(camera, rect, {rect.right, rect.bottom / 2});
    float left = quad.p[0].x;
    float top = quad.p[0].y;
    for (const auto& p : quad.p) {
        left = std::min(left, p.x);
        top = std::min(top, p.y);
    }
    // The outline's bounding box is drawn with its top-left corner at the buffer's.
    for (auto& p : quad.p) {
        p.x -= left;
        p.y -= top;
    }
    ClearBuffer(item);
    Raster::WarpQuad(item.Final(), quad, {0, 0, item.width, item.height}, item.Buffer(), 0, false);
}
