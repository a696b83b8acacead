#include "effects/catalogue/FlipEffect.h"

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/Camera.h"
#include "effects/raster/WarpQuad.h"

using namespace Catalogue;

void CFlipEffect::Prepare(TransitionItem&) {
    frameCount = 25;
}

void CFlipEffect::ComputeFrame(TransitionItem& item) {
    const int k = static_cast<int>(item.frameIndex);
    FinishAt(item, frameCount);
    if (item.Showing() && k >= frameCount) {
        CopyFinal(item);
        return;
    }
    ClearBuffer(item);
    // Show: from π (turned away) to 2π (facing); hide: from 0 away to beyond a half turn.
    float angle = (item.Showing() ? (k + 23) : k) / 24.0f * kPi;
    if (item.effectId == 2 || item.effectId == 5) {
        angle = -angle;
    }
    Raster::Camera camera;
    if (item.effectId <= 3) {
        camera.RotateAboutY(angle);
    } else {
        camera.RotateAboutX(angle);
    }
    const Raster::RectF rect{0, 0, float(item.width - 1), float(item.height - 1)};
    const Raster::Quad quad = Raster::ProjectRect(camera, rect, {rect.right / 2, rect.bottom / 2});
    if (IsFrontFacing(quad)) {
        Raster::WarpQuad(item.Final(), quad, {0, 0, item.width, item.height}, item.Buffer(), 0,
                         false);
    }
}
