#include "effects/catalogue/WaveEffect.h"

#include <algorithm>

#include "effects/catalogue/CatalogueSupport.h"

using namespace Catalogue;

void CWaveEffect::Prepare(TransitionItem& item) {
    frameCount = 51;
    field = std::make_unique<Raster::RippleField>(item.width, item.height, 6);
    field->Drop(item.width / 2, item.height / 2, std::min(item.width / 2, item.height / 2), 800);
    // Five steps ahead, so the first frame already shows a ring. They are not rendered:
    // the first frame starts again from the final image and the engine computes it before
    // anything is painted, so a render here would never be seen.
    for (int i = 0; i < 5; ++i) {
        field->Advance();
    }
}

void CWaveEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount)) {
        return;
    }
    if (!field) {
        ClearBuffer(item);
        return;
    }
    const int k = static_cast<int>(item.frameIndex);
    // The refraction leaves the bottom row and off-field samples alone: they show the still
    // image instead of what earlier frames left (whose alpha would compound).
    CopyFinal(item);
    field->Step(item.Final(), item.Buffer());
    Fade(item, item.Showing() ? k / 58.0f : (255 - 5 * k) / 255.0f);
}

void CWaveEffect::Release() {
    field.reset();
}
