#pragma once

#include "effects/engine/IEffect.h"

// Id 63: the image unwinds from a swirl of strength 0.9 to none. Hide (11 frames): the
// swirl grows from none and the last frame is empty.
class CWhirlPoolEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
