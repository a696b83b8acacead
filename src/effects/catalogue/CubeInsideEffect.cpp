#include "effects/catalogue/CubeInsideEffect.h"

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/Camera.h"

using namespace Catalogue;

void CCubeInsideEffect::Prepare(TransitionItem&) {
    frameCount = 13;
}

void CCubeInsideEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount)) {
        return;
    }
    const int k = static_cast<int>(item.frameIndex);
    const unsigned id = item.effectId;
    const bool vertical = id <= 50;
    const float angle = (id == 49 || id == 52 ? k - 1 : 1 - k) / 24.0f * kPi;
    Raster::Camera camera;
    vertical ? camera.RotateAboutY(angle) : camera.RotateAboutX(angle);
    const Raster::RectF rect{0, 0, float(item.width - 1), float(item.height - 1)};
    const float halfDepth = (vertical ? rect.Width() : rect.Height()) / 2;

    ClearBuffer(item);
    DrawSolidFace(item, Raster::CubeFace(camera, rect, Raster::kCubeFront, halfDepth, true),
                  vertical);
    if (!item.Showing()) {
        return;
    }
    // The wall on the side the turn brings in; the other one turns further out of view.
    const int side = vertical ? (angle > 0 ? Raster::kCubeLeft : Raster::kCubeRight)
                              : (angle > 0 ? Raster::kCubeBottom : Raster::kCubeTop);
    DrawSolidFace(item, Raster::CubeFace(camera, rect, side, halfDepth, true), vertical);
}
