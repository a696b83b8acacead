#include "effects/catalogue/PatchFlipEffect.h"

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/Camera.h"
#include "effects/raster/WarpQuad.h"

using namespace Catalogue;

void CPatchFlipEffect::Prepare(TransitionItem&) {
    frameCount = 24;
}

void CPatchFlipEffect::ComputeFrame(TransitionItem& item) {
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    if (item.Showing() && k >= frameCount) {
        CopyFinal(item);
        return;
    }
    ClearBuffer(item);
    const float angle = (item.Showing() ? k + 24 : k) / 24.0f * kPi;
    const int W = item.width;
    const int H = item.height;
    const int splitX = W / 2;
    const int splitY = H / 2;
    struct Quarter {
        int x0, y0, x1, y1;
        bool verticalAxis;
    };
    const Quarter quarters[] = {
        {0, 0, splitX, splitY, false},
        {splitX, 0, W, splitY, true},
        {0, splitY, splitX, H, true},
        {splitX, splitY, W, H, false},
    };
    Raster::Camera camera;
    for (const Quarter& q : quarters) {
        if (q.x1 - q.x0 < 2 || q.y1 - q.y0 < 2) {
            continue;
        }
        camera.Reset();
        q.verticalAxis ? camera.RotateAboutY(angle) : camera.RotateAboutX(angle);
        const Raster::RectF rect{float(q.x0), float(q.y0), float(q.x1 - 1), float(q.y1 - 1)};
        const Raster::Quad quad = Raster::ProjectRect(
            camera, rect, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        if (IsFrontFacing(quad)) {
            Raster::WarpQuad(item.Final(), {q.x0, q.y0, q.x1, q.y1}, quad, {0, 0, W, H},
                             item.Buffer(), 0, false);
        }
    }
}
