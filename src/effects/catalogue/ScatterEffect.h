#pragma once

#include "effects/engine/IEffect.h"

// Id 64: the image's quarters converge from outside onto their places. Hide: they fly
// apart and the last frame is empty.
class CScatterEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
