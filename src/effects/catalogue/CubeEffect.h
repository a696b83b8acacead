#pragma once

#include "effects/engine/IEffect.h"

// Ids 31–34: a cube whose front and one side carry the image turns a quarter turn, so the
// side comes to the front; 31 and 32 about the vertical axis (right and left side), 33 and
// 34 about the horizontal axis (top and bottom side). Hide: only the front carries the
// image, and it turns away.
class CCubeEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
