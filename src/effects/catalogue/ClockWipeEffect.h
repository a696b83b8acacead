#pragma once

#include "effects/catalogue/CairoImages.h"
#include "effects/engine/IEffect.h"

// Id 74: a clock hand sweeps clockwise from 12 o'clock by 30° a frame, uncovering the image
// in the swept wedge; the last frame shows it whole. Hide: the swept wedge is cleared and
// the rest stays, until the last frame leaves the buffer empty.
class CClockWipeEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
    void Release() override;

private:
    CCairoImages images;
};
