#include "effects/catalogue/ScanEffect.h"

#include <algorithm>

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/PixelOps.h"

using namespace Catalogue;

void CScanEffect::PrepareScan(const TransitionItem& item, int direction) {
    const int length = Horizontal(direction) ? item.width : item.height;
    step = AtLeastOne(length / 10);
    frameCount = length % 10 ? 11 : 10;
}

void CScanEffect::Prepare(TransitionItem& item) {
    PrepareScan(item, Direction(item, 17));
}

Raster::RectI CScanEffect::Band(const TransitionItem& item, int direction, int k) const {
    const int length = Horizontal(direction) ? item.width : item.height;
    const bool last = k >= frameCount;
    int from = 0;
    int to = 0;
    if (direction == 1 || direction == 2) {
        from = (k - 1) * step;
        to = last ? length : k * step;
    } else {
        from = last ? 0 : length - k * step;
        to = length - (k - 1) * step;
    }
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    if (Horizontal(direction)) {
        return {from, 0, to, item.height};
    }
    return {0, from, item.width, to};
}

void CScanEffect::ComputeFrame(TransitionItem& item) {
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    const Raster::RectI band = Band(item, Direction(item, 17), k);
    if (item.Showing()) {
        if (k == 1) {
            ClearBuffer(item);
        }
        Raster::CopyPixels(item.Buffer(), band.left, band.top, band.right, band.bottom,
                           item.Final(), band.left, band.top);
    } else {
        Raster::FillPixels(item.Buffer(), band.left, band.top, band.right, band.bottom, 0);
    }
}
