#include "effects/catalogue/CurtainEffect.h"

#include <algorithm>

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/WarpQuad.h"

using namespace Catalogue;

void CCurtainEffect::Prepare(TransitionItem&) {
    frameCount = 11;
}

void CCurtainEffect::ComputeFrame(TransitionItem& item) {
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    // Hide runs the show's opening backwards.
    const int phase = item.Showing() ? k : frameCount - k;
    if (phase >= frameCount) {
        CopyFinal(item);
        return;
    }
    ClearBuffer(item);
    const int W = item.width;
    const int half = phase * W / 20;
    const int left = std::max(0, (W - 1) / 2 - half);
    const int right = std::min(W - 1, (W - 1) / 2 + half);
    if (right > left && item.height > 1) {
        const Raster::RectF rect{float(left), 0, float(right), float(item.height - 1)};
        Raster::WarpQuad(item.Final(), Raster::QuadOf(rect), {0, 0, W, item.height}, item.Buffer(),
                         0, false);
    }
}
