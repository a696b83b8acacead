#include "effects/catalogue/SepcialBlindsEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/PixelOps.h"

using namespace Catalogue;

void CSepcialBlindsEffect::Prepare(TransitionItem& item) {
    const int length = RowBands(item) ? item.height : item.width;
    const int count = length < 210 ? 10 : 20;
    const float unit = length < 210 ? length / 55.0f : length / 210.0f;
    widths.assign(static_cast<std::size_t>(count), 0);
    int used = 0;
    for (int i = 0; i < count - 1; ++i) {
        widths[i] = static_cast<int>((i + 1) * unit + 0.5f);
        used += widths[i];
    }
    // On short lengths the rounded bands can outgrow the image; the last band then is empty.
    widths[count - 1] = std::max(0, length - used);
    std::sort(widths.begin(), widths.end());
    starts.assign(static_cast<std::size_t>(count), 0);
    for (int i = 1, at = 0; i < count; ++i) {
        starts[i] = at += widths[i - 1];
    }
    speed = static_cast<int>(std::ceil(unit));
    bandCount = count;
    frameCount = count;
}

void CSepcialBlindsEffect::ComputeFrame(TransitionItem& item) {
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    if (item.Showing() && k == 1) {
        ClearBuffer(item);
    }
    const bool rows = RowBands(item);
    for (int i = std::max(k - 1, 0); i < bandCount; ++i) {
        const int bandEnd = std::min(starts[i] + widths[i], rows ? item.height : item.width);
        const int from = starts[i] + (k - 1) * speed;
        // The last frame takes every band to its end, which rounding may have left short.
        const int to = k >= frameCount ? bandEnd : std::min(starts[i] + k * speed, bandEnd);
        if (from >= to) {
            continue;
        }
        const int x0 = rows ? 0 : from, x1 = rows ? item.width : to;
        const int y0 = rows ? from : 0, y1 = rows ? to : item.height;
        if (item.Showing()) {
            Raster::CopyPixels(item.Buffer(), x0, y0, x1, y1, item.Final(), x0, y0);
        } else {
            Raster::FillPixels(item.Buffer(), x0, y0, x1, y1, 0);
        }
    }
}
