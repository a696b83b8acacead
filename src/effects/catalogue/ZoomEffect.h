#pragma once

#include "effects/catalogue/ScaledImageEffect.h"

// Id 26: the image grows from a fifth of its size at the centre to full size. Hide: it
// keeps growing past the frame and vanishes on the last frame.
class CZoomEffect : public CScaledImageEffect {
protected:
    Raster::RectF FrameRect(const TransitionItem& item, int k, float w, float h) const override;
};
