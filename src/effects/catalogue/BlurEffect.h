#pragma once

#include "effects/engine/IEffect.h"

// Id 77: the image sharpens from a Gaussian blur of radius 9 while its alpha rises from
// 205/255. Hide: the blur grows from none while the alpha falls; the last frame is empty.
class CBlurEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
