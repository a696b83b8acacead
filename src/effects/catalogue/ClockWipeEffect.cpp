#include "effects/catalogue/ClockWipeEffect.h"

#include "effects/catalogue/CatalogueSupport.h"

using namespace Catalogue;

void CClockWipeEffect::Prepare(TransitionItem& item) {
    frameCount = 11;
    images.Attach(item);
}

void CClockWipeEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount))
        return;
    const double hand = 30.0 * item.frameIndex;
    const double cx = item.width / 2.0;
    const double cy = item.height / 2.0;
    if (!images.Attached())
        ClearBuffer(item);
    else if (item.Showing())
        images.PaintFinalThrough(item, [&](cairo_t* cr) { AppendWedge(cr, cx, cy, 0, hand); });
    else
        images.PaintFinalThrough(item, [&](cairo_t* cr) { AppendWedge(cr, cx, cy, hand, 360); });
}

void CClockWipeEffect::Release() {
    images.Detach();
}
