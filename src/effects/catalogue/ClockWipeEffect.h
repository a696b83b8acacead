#pragma once

#include "effects/catalogue/CairoEffect.h"

// Id 74: a clock hand sweeps clockwise from 12 o'clock by 30° a frame, uncovering the image
// in the swept wedge; the last frame shows it whole. Hide: the swept wedge is cleared and
// the rest stays, until the last frame leaves the buffer empty.
class CClockWipeEffect : public CCairoEffect {
protected:
    void PrepareFrames(TransitionItem& item) override;
    void DrawFrame(TransitionItem& item, int k) override;
};
