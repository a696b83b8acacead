#pragma once

#include "effects/engine/IEffect.h"

// Id 26: the image grows from a fifth of its size at the centre to full size. Hide: it
// keeps growing past the frame and vanishes on the last frame.
class CZoomEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
