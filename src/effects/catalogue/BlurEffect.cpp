#include "effects/catalogue/BlurEffect.h"

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/Filters.h"

using namespace Catalogue;

void CBlurEffect::Prepare(TransitionItem&) {
    frameCount = 10;
}

void CBlurEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount)) {
        return;
    }
    const int k = static_cast<int>(item.frameIndex);
    const int radius = item.Showing() ? 10 - k : k - 1;
    const float alpha = (item.Showing() ? 5 * k + 200 : 260 - 5 * k) / 255.0f;
    CopyFinal(item);
    Raster::GaussianBlur(item.Buffer(), radius, Raster::MakeGaussianKernel(2.0f, radius));
    Fade(item, alpha);
}
