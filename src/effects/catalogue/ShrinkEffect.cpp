#include "effects/catalogue/ShrinkEffect.h"

#include <cmath>

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/WarpQuad.h"

using namespace Catalogue;

void CShrinkEffect::Prepare(TransitionItem&) {
    frameCount = 10;
}

void CShrinkEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount))
        return;
    const int k = static_cast<int>(item.frameIndex);
    const float w = float(item.width - 1);
    const float h = float(item.height - 1);
    Raster::RectF rect{0, 0, w, h};
    if (item.Showing())
        rect.Inflate(std::round(w) - k * std::round(0.1f * w),
                     std::round(h) - k * std::round(0.1f * h));
    else
        rect.Deflate(k * (item.width / 20.0f), k * (item.height / 20.0f));
    ClearBuffer(item);
    Raster::WarpQuad(item.Final(), Raster::QuadOf(rect), {0, 0, item.width, item.height},
                     item.Buffer(), 0, false);
}
