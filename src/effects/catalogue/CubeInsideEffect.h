#pragma once

#include "effects/engine/IEffect.h"

// Ids 49–52: the cube turn seen from inside the box: the front wall and the wall turning
// into view carry the image; 49 and 50 about the vertical axis, 51 and 52 about the
// horizontal axis. Hide: only the front wall carries the image.
class CCubeInsideEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
