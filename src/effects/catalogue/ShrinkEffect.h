#pragma once

#include "effects/engine/IEffect.h"

// Id 27: the image shrinks from three times its size onto the frame. Hide: it shrinks
// towards the centre and is gone on the last frame.
class CShrinkEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
