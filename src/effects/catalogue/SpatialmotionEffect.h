#pragma once

#include "effects/engine/IEffect.h"

// Ids 53–56: two copies of the image fly through the camera's space past each other; the
// nearer one ends almost at full size in place (its last depth is −4, so the last frame
// is not exactly the image). 53 and 54 along x in opposite senses, 55 and 56 along y.
// Hide: the flight runs backwards and the last frame is empty.
class CSpatialmotionEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;

private:
    // Draws the show direction's frame `phase` (1..12) into the cleared buffer.
    void DrawPhase(TransitionItem& item, int phase) const;
    void DrawCopy(TransitionItem& item, float along, float z) const;

    int step = 0;
};
