#pragma once

#include <vector>

#include "effects/engine/IEffect.h"

// Ids 82–85: strips a tenth of the image long slide in one after another from the far
// edge and stack up against the near edge: 82 stacking at the left, 83 at the right, 84 at
// the top, 85 at the bottom. A table of stages (1, 1, 2, 2, 3, 3, 4, 4, then 4, or 5 when a
// partial strip remains; a leading 1 when there are 11 strips or more) gives how far the
// stacking advances each frame, so it starts slowly and speeds up; one frame per stage.
// Hide: the strips leave in reverse order and the last frame is empty.
class CStackEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
    void Release() override;

    const std::vector<int>& Stages() const { return stages; }

private:
    // Draws the show direction after `done` of the table's stages.
    void DrawStacked(TransitionItem& item, int done) const;
    // Copies strip [from, to) along the length displaced by `shift` towards the far edge.
    void DrawStrip(TransitionItem& item, int from, int to, int shift) const;

    int step = 0;
    int length = 0;
    std::vector<int> stages;
};
