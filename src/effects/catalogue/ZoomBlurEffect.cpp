#include "effects/catalogue/ZoomBlurEffect.h"

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/Filters.h"

using namespace Catalogue;

void CZoomBlurEffect::Prepare(TransitionItem&) {
    frameCount = 4;
}

void CZoomBlurEffect::ComputeFrame(TransitionItem& item) {
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    if (!item.Showing() && k >= frameCount) {
        ClearBuffer(item);
        return;
    }
    // Strength 0 and alpha 255/255 on the last show frame: the image itself.
    const int strength = item.Showing() ? 36 - 9 * k : 9 * k;
    const float alpha = (item.Showing() ? 25 * k + 155 : 255 - 25 * k) / 255.0f;
    CopyFinal(item);
    Raster::ZoomBlur(item.Buffer(), item.Final(), strength);
    Fade(item, alpha);
}
