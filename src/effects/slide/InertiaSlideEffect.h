#pragma once

#include <memory>

#include "effects/motion/UnderDamp.h"
#include "effects/slide/SlideEffect.h"

// Ids 21–24: slides in as ids 7–10, overshoots and settles with a decaying oscillation.
// The hide direction is the plain slide.
class CInertiaSlideEffect : public CSlideEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
    void Release() override;

private:
    // The whole image displaced by v pixels along the motion (v > 0 past its rest).
    static void DrawDisplaced(TransitionItem& item, int variant, int v);

    float time = 0.0f;
    std::unique_ptr<Motion::CUnderDamp> curve;
    float timeDivisor = 0.0f;
};
