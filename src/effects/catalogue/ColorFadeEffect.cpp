#include "effects/catalogue/ColorFadeEffect.h"

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/Filters.h"

using namespace Catalogue;

void CColorFadeEffect::Prepare(TransitionItem& item) {
    frameCount = 13;
    if (item.Showing()) {
        Raster::AdjustSaturation(item.Buffer(), -200);
    }
}

void CColorFadeEffect::ComputeFrame(TransitionItem& item) {
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    if (item.Showing()) {
        Raster::AdjustSaturation(item.Buffer(), (13 - k) * 5);
    } else if (k >= frameCount) {
        ClearBuffer(item);
    } else {
        Raster::AdjustSaturation(item.Buffer(), -5 * k);
    }
}
