#include "effects/catalogue/CubeEffect.h"

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/Camera.h"

using namespace Catalogue;

void CCubeEffect::Prepare(TransitionItem&) {
    frameCount = 13;
}

void CCubeEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount)) {
        return;
    }
    const int k = static_cast<int>(item.frameIndex);
    const unsigned id = item.effectId;
    const bool vertical = id <= 32;
    const float angle = (id == 31 || id == 34 ? 1 - k : k - 1) / 24.0f * kPi;
    Raster::Camera camera;
    vertical ? camera.RotateAboutY(angle) : camera.RotateAboutX(angle);
    const Raster::RectF rect{0, 0, float(item.width - 1), float(item.height - 1)};
    const float halfDepth = (vertical ? rect.Width() : rect.Height()) / 2;

    ClearBuffer(item);
    DrawSolidFace(item, Raster::CubeFace(camera, rect, Raster::kCubeFront, halfDepth), vertical);
    if (!item.Showing()) {
        return;
    }
    static constexpr int sides[] = {Raster::kCubeRight, Raster::kCubeLeft, Raster::kCubeTop,
                                    Raster::kCubeBottom};
    DrawSolidFace(item, Raster::CubeFace(camera, rect, sides[id - 31], halfDepth), vertical);
}
