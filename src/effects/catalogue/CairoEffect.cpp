#include "effects/catalogue/CairoEffect.h"

#include "effects/catalogue/CatalogueSupport.h"

using namespace Catalogue;

void CCairoEffect::Prepare(TransitionItem& item) {
    PrepareFrames(item);
    images.Attach(item);
}

void CCairoEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount)) {
        return;
    }
    if (!images.Attached()) {
        ClearBuffer(item);
        return;
    }
    DrawFrame(item, static_cast<int>(item.frameIndex));
}

void CCairoEffect::Release() {
    images.Detach();
}
