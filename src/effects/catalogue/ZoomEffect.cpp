#include "effects/catalogue/ZoomEffect.h"

#include <cmath>

#include "effects/engine/TransitionItem.h"

Raster::RectF CZoomEffect::FrameRect(const TransitionItem& item, int k, float w, float h) const {
    Raster::RectF rect{0, 0, w, h};
    if (item.Showing()) {
        // Deflated by four tenths per side, then inflated by four hundredths per frame.
        rect.Deflate(std::round(0.4f * w) - k * std::round(0.04f * w),
                     std::round(0.4f * h) - k * std::round(0.04f * h));
    } else {
        rect.Inflate(k * std::round(w / 10), k * std::round(h / 10));
    }
    return rect;
}
