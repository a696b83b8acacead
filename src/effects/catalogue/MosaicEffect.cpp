#include "effects/catalogue/MosaicEffect.h"

#include <algorithm>
#include <cstdlib>

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/PixelOps.h"

using namespace Catalogue;

void CMosaicEffect::Prepare(TransitionItem& item) {
    // A tenth of the shorter side; single pixels on images under 10 pixels.
    cellSize = AtLeastOne(std::min(item.width, item.height) / 10);
    columns = item.width / cellSize + (item.width % cellSize ? 1 : 0);
    rows = item.height / cellSize + (item.height % cellSize ? 1 : 0);
    frameCount = columns * rows;
    remaining = frameCount;
    used.assign(static_cast<std::size_t>(frameCount), 0);
    ReseedFromClock();
}

void CMosaicEffect::ComputeFrame(TransitionItem& item) {
    FinishAt(item, frameCount);
    if (item.Showing() && item.frameIndex == 1) {
        ClearBuffer(item);
    }
    if (remaining <= 0) {
        return;
    }
    int column = 0;
    int row = 0;
    do {
        column = std::rand() % columns;
        row = std::rand() % rows;
    } while (used[static_cast<std::size_t>(row) * columns + column]);
    used[static_cast<std::size_t>(row) * columns + column] = 1;
    --remaining;

    const int x0 = column * cellSize;
    const int y0 = row * cellSize;
    if (item.Showing()) {
        Raster::CopyPixels(item.Buffer(), x0, y0, x0 + cellSize, y0 + cellSize, item.Final(), x0,
                           y0);
    } else {
        Raster::FillPixels(item.Buffer(), x0, y0, x0 + cellSize, y0 + cellSize, 0);
    }
}

void CMosaicEffect::Release() {
    used.clear();
    used.shrink_to_fit();
}
