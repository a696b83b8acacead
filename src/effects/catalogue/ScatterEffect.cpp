#include "effects/catalogue/ScatterEffect.h"

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/PixelOps.h"

using namespace Catalogue;

void CScatterEffect::Prepare(TransitionItem&) {
    frameCount = 6;
}

void CScatterEffect::ComputeFrame(TransitionItem& item) {
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    ClearBuffer(item);
    if (!item.Showing() && k >= frameCount) {
        return;
    }
    const int W = item.width;
    const int H = item.height;
    const int b = static_cast<int>(H / 12.0f);
    const int c = static_cast<int>(float(b) * W / H);
    const int times = item.Showing() ? 6 - k : k;
    const int splitX = W / 2;
    const int splitY = H / 2;
    struct Quarter {
        int x0, y0, x1, y1, dx, dy;
    };
    const Quarter quarters[] = {
        {0, 0, splitX, splitY, -c, -b},
        {splitX, 0, W, splitY, c, -b},
        {0, splitY, splitX, H, -c, b},
        {splitX, splitY, W, H, c, b},
    };
    // A translation with z = 0 projects to itself: each quarter is a clipped plain copy.
    for (const Quarter& q : quarters) {
        const int dx = q.dx * times;
        const int dy = q.dy * times;
        Raster::CopyPixels(item.Buffer(), q.x0 + dx, q.y0 + dy, q.x1 + dx, q.y1 + dy, item.Final(),
                           q.x0, q.y0);
    }
}
