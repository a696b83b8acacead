#include "effects/catalogue/WhirlPoolEffect.h"

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/Filters.h"

using namespace Catalogue;

void CWhirlPoolEffect::Prepare(TransitionItem& item) {
    frameCount = item.Showing() ? 10 : 11;
}

void CWhirlPoolEffect::ComputeFrame(TransitionItem& item) {
    // Strength 0 is the identity but for the exact centre pixel; the last frame copies.
    if (EndOnLastFrame(item, frameCount)) {
        return;
    }
    const int k = static_cast<int>(item.frameIndex);
    ClearBuffer(item);
    const float strength = (item.Showing() ? 10 - k : k - 1) * 0.1f;
    Raster::SwirlWarp(item.Final(), item.Buffer(), strength);
}
