#pragma once

#include "effects/engine/IEffect.h"

// Id 44: the image opens like a curtain from the vertical centre line, stretched into a
// widening rectangle of full height. Hide: the rectangle closes towards the centre.
class CCurtainEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
