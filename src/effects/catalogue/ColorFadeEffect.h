#pragma once

#include "effects/engine/IEffect.h"

// Id 65: the image appears almost grey and its colours return in shrinking steps that
// accumulate on the buffer (so the last frame is close to, not exactly, the image).
// Hide: its colours drain in growing steps and the last frame is empty.
class CColorFadeEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
