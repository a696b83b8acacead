#include "effects/catalogue/PinWheelEffect.h"

#include "effects/catalogue/CatalogueSupport.h"

using namespace Catalogue;

void CPinWheelEffect::Prepare(TransitionItem& item)
{
    frameCount = 6;
    images.Attach(item);
}

void CPinWheelEffect::ComputeFrame(TransitionItem& item)
{
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    if (k >= frameCount || !images.Attached()) {
        item.Showing() && k >= frameCount ? CopyFinal(item) : ClearBuffer(item);
        return;
    }
    ClearBuffer(item);
    const double rotation = item.Showing() ? 45.0 - 9.0 * k : 9.0 * k;
    cairo_t* cr = images.Begin();
    for (int blade = 0; blade < 4; ++blade) {
        if (rotation < 90.0)
            AppendWedge(cr, item.width / 2.0, item.height / 2.0, blade * 90.0, (blade + 1) * 90.0 - rotation);
    }
    cairo_clip(cr);
    cairo_paint(cr);
    images.End(cr);
}

void CPinWheelEffect::Release()
{
    images.Detach();
}
