#include "effects/catalogue/BlindsEffect.h"

#include <algorithm>

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/PixelOps.h"

using namespace Catalogue;

void CBlindsEffect::Prepare(TransitionItem& item) {
    const int length = RowBands(item) ? item.height : item.width;
    bandHeight = AtLeastOne(std::min(length / 10, 20));
    bandCount = length / bandHeight + (length % bandHeight ? 1 : 0);
    frameCount = bandHeight;
}

void CBlindsEffect::ComputeFrame(TransitionItem& item) {
    FinishAt(item, frameCount);
    const int line = static_cast<int>(item.frameIndex) - 1;
    if (item.Showing()) {
        if (line == 0) {
            ClearBuffer(item);
        }
        if (RowBands(item)) {
            Raster::CopyRows(item.Buffer(), item.Final(), bandHeight, bandCount, line);
        } else {
            Raster::CopyColumns(item.Buffer(), item.Final(), bandHeight, bandCount, line);
        }
    } else if (RowBands(item)) {
        Raster::ClearRows(item.Buffer(), bandHeight, bandCount, line, 0);
    } else {
        Raster::ClearColumns(item.Buffer(), bandHeight, bandCount, line, 0);
    }
}
