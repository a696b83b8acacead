#include "effects/catalogue/SpatialRotateEffect.h"

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/Camera.h"
#include "effects/raster/WarpQuad.h"

using namespace Catalogue;

void CSpatialRotateEffect::Prepare(TransitionItem&) {
    frameCount = 25;
}

void CSpatialRotateEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount)) {
        return;
    }
    const int k = static_cast<int>(item.frameIndex);
    const unsigned id = item.effectId;
    const int sign = id == 58 || id == 61 ? -1 : 1;
    const float angle = sign * (item.Showing() ? k - 1 : k) / 12.0f * kPi;
    Raster::Camera camera;
    id <= 59 ? camera.RotateAboutY(angle) : camera.RotateAboutX(angle);
    const Raster::RectF rect{0, 0, float(item.width - 1), float(item.height - 1)};
    const Raster::Quad quad = Raster::ProjectRect(camera, rect, {rect.right / 2, rect.bottom / 2});
    ClearBuffer(item);
    if (IsFrontFacing(quad)) {
        Raster::WarpQuad(item.Final(), quad, {0, 0, item.width, item.height}, item.Buffer(), 0,
                         false);
    }
}
