#pragma once

#include "effects/engine/IEffect.h"

// Id 25: the image fades in by a tenth of full alpha a frame; hide fades the buffer out.
class CFadeEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
