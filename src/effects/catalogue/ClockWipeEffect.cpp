#include "effects/catalogue/ClockWipeEffect.h"

using namespace Catalogue;

void CClockWipeEffect::PrepareFrames(TransitionItem&) {
    frameCount = 11;
}

void CClockWipeEffect::DrawFrame(TransitionItem& item, int k) {
    const double hand = 30.0 * k;
    const double cx = item.width / 2.0;
    const double cy = item.height / 2.0;
    if (item.Showing()) {
        images.PaintFinalThrough(item, [&](cairo_t* cr) { AppendWedge(cr, cx, cy, 0, hand); });
    } else {
        images.PaintFinalThrough(item, [&](cairo_t* cr) { AppendWedge(cr, cx, cy, hand, 360); });
    }
}
