#include "effects/catalogue/PinWheelEffect.h"

#include "effects/catalogue/CatalogueSupport.h"

using namespace Catalogue;

void CPinWheelEffect::Prepare(TransitionItem& item) {
    frameCount = 6;
    images.Attach(item);
}

void CPinWheelEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount))
        return;
    if (!images.Attached()) {
        ClearBuffer(item);
        return;
    }
    const int k = static_cast<int>(item.frameIndex);
    const double rotation = item.Showing() ? 45.0 - 9.0 * k : 9.0 * k;
    images.PaintFinalThrough(item, [&](cairo_t* cr) {
        for (int blade = 0; blade < 4; ++blade)
            AppendWedge(cr, item.width / 2.0, item.height / 2.0, blade * 90.0,
                        (blade + 1) * 90.0 - rotation);
    });
}

void CPinWheelEffect::Release() {
    images.Detach();
}
