#include "effects/catalogue/ScaledImageEffect.h"

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/WarpQuad.h"

using namespace Catalogue;

void CScaledImageEffect::Prepare(TransitionItem&) {
    frameCount = 10;
}

void CScaledImageEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount)) {
        return;
    }
    const Raster::RectF rect = FrameRect(item, static_cast<int>(item.frameIndex),
                                         float(item.width - 1), float(item.height - 1));
    ClearBuffer(item);
    Raster::WarpQuad(item.Final(), Raster::QuadOf(rect), {0, 0, item.width, item.height},
                     item.Buffer(), 0, false);
}
