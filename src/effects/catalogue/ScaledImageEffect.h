#pragma once

#include "effects/engine/IEffect.h"
#include "effects/raster/Geometry.h"

// The image drawn whole into one rectangle a frame, over a cleared buffer, for ten frames;
// the effects differ only in how the rectangle grows or shrinks about the centre.
class CScaledImageEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;

protected:
    // Where frame `k` draws the image, from the frame's rectangle (0, 0, w, h) whose corners
    // are the image's corner pixels.
    virtual Raster::RectF FrameRect(const TransitionItem& item, int k, float w, float h) const = 0;
};
