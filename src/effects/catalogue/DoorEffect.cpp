#include "effects/catalogue/DoorEffect.h"

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/Camera.h"
#include "effects/raster/WarpQuad.h"

using namespace Catalogue;

void CDoorEffect::Prepare(TransitionItem&) {
    frameCount = 12;
}

void CDoorEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount)) {
        return;
    }
    const int k = static_cast<int>(item.frameIndex);
    ClearBuffer(item);
    const float angle = (item.Showing() ? frameCount - k : k) / 24.0f * kPi;
    const int W = item.width;
    const int H = item.height;
    const int split = W / 2;
    if (split < 1 || H < 2) {
        return;
    }
    // Each leaf turns about its outer edge, its free edge away from the eye: the left leaf
    // by +angle, the right one by −angle.
    struct Leaf {
        int x0, x1;
        float hingeX;
        float angle;
    };
    const Leaf leaves[] = {{0, split, 0.0f, angle}, {split, W, float(W - 1), -angle}};
    Raster::Camera camera;
    for (const Leaf& leaf : leaves) {
        camera.Reset();
        camera.RotateAboutY(leaf.angle);
        const Raster::RectF rect{float(leaf.x0), 0, float(leaf.x1 - 1), float(H - 1)};
        const Raster::Quad quad = Raster::ProjectRect(camera, rect, {leaf.hingeX, rect.bottom / 2});
        if (IsFrontFacing(quad)) {
            Raster::WarpQuad(item.Final(), {leaf.x0, 0, leaf.x1, H}, quad, {0, 0, W, H},
                             item.Buffer(), 0, false);
        }
    }
}
