#pragma once

#include "effects/engine/IEffect.h"

// Ids 2–5: the image turns in perspective about its centre line, from its back (which has
// nothing on it) to facing the viewer; 2 and 3 about the vertical axis in opposite senses,
// 4 and 5 about the horizontal axis.
class CFlipEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
