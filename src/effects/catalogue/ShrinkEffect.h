#pragma once

#include "effects/catalogue/ScaledImageEffect.h"

// Id 27: the image shrinks from three times its size onto the frame. Hide: it shrinks
// towards the centre and is gone on the last frame.
class CShrinkEffect : public CScaledImageEffect {
protected:
    Raster::RectF FrameRect(const TransitionItem& item, int k, float w, float h) const override;
};
