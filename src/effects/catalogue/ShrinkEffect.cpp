#include "effects/catalogue/ShrinkEffect.h"

#include <cmath>

#include "effects/engine/TransitionItem.h"

Raster::RectF CShrinkEffect::FrameRect(const TransitionItem& item, int k, float w, float h) const {
    Raster::RectF rect{0, 0, w, h};
    if (item.Showing()) {
        rect.Inflate(std::round(w) - k * std::round(0.1f * w),
                     std::round(h) - k * std::round(0.1f * h));
    } else {
        rect.Deflate(k * (item.width / 20.0f), k * (item.height / 20.0f));
    }
    return rect;
}
