#include "effects/catalogue/ClockWipeEffect.h"

#include "effects/catalogue/CatalogueSupport.h"

using namespace Catalogue;

void CClockWipeEffect::Prepare(TransitionItem& item)
{
    frameCount = 11;
    images.Attach(item);
}

void CClockWipeEffect::ComputeFrame(TransitionItem& item)
{
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    if (k >= frameCount || !images.Attached()) {
        item.Showing() && k >= frameCount ? CopyFinal(item) : ClearBuffer(item);
        return;
    }
    ClearBuffer(item);
    const double hand = 30.0 * k;
    cairo_t* cr = images.Begin();
    if (item.Showing())
        AppendWedge(cr, item.width / 2.0, item.height / 2.0, 0, hand);
    else
        AppendWedge(cr, item.width / 2.0, item.height / 2.0, hand, 360);
    cairo_clip(cr);
    cairo_paint(cr);
    images.End(cr);
}

void CClockWipeEffect::Release()
{
    images.Detach();
}
