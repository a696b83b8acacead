#pragma once

#include "effects/catalogue/CairoImages.h"
#include "effects/engine/IEffect.h"

// An effect that draws the final image through Cairo (clip paths, a turned page): the buffer
// and the image are wrapped once when the transition is prepared and let go on release. An
// image Cairo cannot wrap gives cleared frames; every effect ends on its last frame.
class CCairoEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
    void Release() override;

protected:
    // Sets the frame count and whatever else the effect decides from the image's size.
    virtual void PrepareFrames(TransitionItem& item) = 0;
    // Draws frame `k` (before the last) into the buffer through `images`.
    virtual void DrawFrame(TransitionItem& item, int k) = 0;

    CCairoImages images;
};
