#include "effects/catalogue/TriangularprismEffect.h"

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/Camera.h"

using namespace Catalogue;

void CTriangularprismEffect::Prepare(TransitionItem&) {
    frameCount = 17;
}

void CTriangularprismEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount)) {
        return;
    }
    const int k = static_cast<int>(item.frameIndex);
    const unsigned id = item.effectId;
    const bool vertical = id <= 46;
    const float angle = (id == 45 || id == 48 ? 1 - k : k - 1) / 24.0f * kPi;
    Raster::Camera camera;
    vertical ? camera.RotateAboutY(angle) : camera.RotateAboutX(angle);
    const Raster::RectF rect{0, 0, float(item.width - 1), float(item.height - 1)};

    ClearBuffer(item);
    DrawSolidFace(item, Raster::PrismFace(camera, rect, Raster::kPrismFront, !vertical), vertical);
    if (!item.Showing()) {
        return;
    }
    // Of the two other faces only the one turning into view faces the viewer.
    DrawSolidFace(item, Raster::PrismFace(camera, rect, Raster::kPrismNext, !vertical), vertical);
    DrawSolidFace(item, Raster::PrismFace(camera, rect, Raster::kPrismPrevious, !vertical),
                  vertical);
}
