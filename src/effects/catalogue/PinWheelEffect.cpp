#include "effects/catalogue/PinWheelEffect.h"

using namespace Catalogue;

void CPinWheelEffect::PrepareFrames(TransitionItem&) {
    frameCount = 6;
}

void CPinWheelEffect::DrawFrame(TransitionItem& item, int k) {
    const double rotation = item.Showing() ? 45.0 - 9.0 * k : 9.0 * k;
    images.PaintFinalThrough(item, [&](cairo_t* cr) {
        for (int blade = 0; blade < 4; ++blade) {
            AppendWedge(cr, item.width / 2.0, item.height / 2.0, blade * 90.0,
                        (blade + 1) * 90.0 - rotation);
        }
    });
}
