#pragma once

#include "effects/engine/IEffect.h"

// Id 28: the image swings in perspective about the vertical axis through its right edge,
// from 82.5° turned away to flat; the projected outline is drawn from the buffer's
// top-left corner. Hide: it swings away and is gone on the last frame.
class CSwingEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
