#pragma once

#include "effects/engine/IEffect.h"

// Ids 45–48: an equilateral three-sided prism whose front face is the image turns a third
// of a turn, bringing the next face (which carries the image too) to the front; 45 and 46
// about the vertical axis, 47 and 48 about the horizontal axis. Hide: only the front face
// carries the image.
class CTriangularprismEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
