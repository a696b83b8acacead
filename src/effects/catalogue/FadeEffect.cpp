#include "effects/catalogue/FadeEffect.h"

#include "effects/catalogue/CatalogueSupport.h"

using namespace Catalogue;

void CFadeEffect::Prepare(TransitionItem&) {
    frameCount = 10;
}

void CFadeEffect::ComputeFrame(TransitionItem& item) {
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    if (item.Showing()) {
        CopyFinal(item);
        Fade(item, k * 0.1f);
    } else if (k >= frameCount) {
        ClearBuffer(item);
    } else {
        // Scales what the previous frame left, so the factors compound.
        Fade(item, 1.0f - k * 0.1f);
    }
}
