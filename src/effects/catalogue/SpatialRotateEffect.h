#pragma once

#include "effects/engine/IEffect.h"

// Ids 58–61: the image turns one full revolution in perspective (its back is blank); 58
// and 59 about the vertical axis in opposite senses, 60 and 61 about the horizontal axis.
// Hide: it turns on past its start and is gone on the last frame.
class CSpatialRotateEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
