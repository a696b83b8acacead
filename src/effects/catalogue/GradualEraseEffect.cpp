#include "effects/catalogue/GradualEraseEffect.h"

#include <algorithm>

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/PixelOps.h"

using namespace Catalogue;

void CGradualEraseEffect::Prepare(TransitionItem& item) {
    PrepareScan(item, Direction(item, 35));
}

void CGradualEraseEffect::FadeBand(TransitionItem& item, int direction, const Raster::RectI& band,
                                   bool opaqueBehind) const {
    const bool horizontal = Horizontal(direction);
    const int from = horizontal ? band.left : band.top;
    const int to = horizontal ? band.right : band.bottom;
    // Leftward and upward sweeps lead with their low edge, the others with their high edge.
    const bool leadsLow = direction == 0 || direction == 3;
    for (int line = from; line < to; ++line) {
        const int distance = leadsLow ? line - from : to - 1 - line;
        float factor = std::min(1.0f, float(distance) / step);
        if (!opaqueBehind) {
            factor = std::min(1.0f, float(to - from - 1 - distance) / step);
        }
        if (horizontal) {
            FadeRect(item, line, 0, line + 1, item.height, factor);
        } else {
            FadeRect(item, 0, line, item.width, line + 1, factor);
        }
    }
}

void CGradualEraseEffect::ComputeFrame(TransitionItem& item) {
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    const int direction = Direction(item, 35);
    const Raster::RectI band = Band(item, direction, k);
    auto buffer = item.Buffer();
    if (item.Showing()) {
        if (k == 1) {
            ClearBuffer(item);
        } else {
            const Raster::RectI previous = Band(item, direction, k - 1);
            Raster::CopyPixels(buffer, previous.left, previous.top, previous.right, previous.bottom,
                               item.Final(), previous.left, previous.top);
        }
        Raster::CopyPixels(buffer, band.left, band.top, band.right, band.bottom, item.Final(),
                           band.left, band.top);
        FadeBand(item, direction, band, true);
        return;
    }
    if (k > 1) {
        const Raster::RectI previous = Band(item, direction, k - 1);
        Raster::FillPixels(buffer, previous.left, previous.top, previous.right, previous.bottom, 0);
    }
    if (k >= frameCount) {
        Raster::FillPixels(buffer, band.left, band.top, band.right, band.bottom, 0);
    } else {
        FadeBand(item, direction, band, false);
    }
}
