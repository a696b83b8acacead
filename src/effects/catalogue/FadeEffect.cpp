#include "effects/catalogue/FadeEffect.h"

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/PixelOps.h"

using namespace Catalogue;

void CFadeEffect::Prepare(TransitionItem&)
{
    frameCount = 10;
}

void CFadeEffect::ComputeFrame(TransitionItem& item)
{
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    if (item.Showing()) {
        CopyFinal(item);
        Raster::ScaleAlpha(item.Buffer(), k * 0.1f);
    } else if (k >= frameCount) {
        // Alpha 0 alone would leave colour bytes that a premultiplied blend still adds.
        ClearBuffer(item);
    } else {
        // Scales what the previous frame left, so the factors compound.
        Raster::ScaleAlpha(item.Buffer(), 1.0f - k * 0.1f);
    }
}
