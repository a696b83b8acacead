#pragma once

#include "effects/engine/IEffect.h"

// Ids 7–10: the image slides in (or out) as a whole by a tenth of its length per frame;
// 7 leftward, 8 rightward, 9 downward, 10 upward.
class CSlideEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;

    int Step() const { return step; }

protected:
    // Step and frame count for motion along a length (W or H).
    void PrepareSlide(int length);
    // Offset of frame k: (k − 1) × step, but the last frame covers the whole length even
    // where eleven steps fall short of it (a remainder above the step, as in 57 = 10 × 5 + 7).
    int Offset(int k) const;
    // Variant 0..3 (leftward, rightward, downward, upward) at offset o along the motion.
    static void DrawShow(TransitionItem& item, int variant, int offset);
    static void DrawHide(TransitionItem& item, int variant, int offset);
    static bool Horizontal(int variant) { return variant < 2; }

    int step = 0;
    int length = 0;
};
