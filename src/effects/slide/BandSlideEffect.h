#pragma once

#include "effects/slide/SlideEffect.h"

// Ids 11 and 12: bands across the motion slide in from alternate sides like interleaved
// combs; 11 row bands moving horizontally, 12 column bands moving vertically.
class CBandSlideEffect : public CSlideEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;

    int BandCount() const { return bandCount; }
    int BandSize() const { return bandSize; }

private:
    int bandCount = 0;
    int bandSize = 0;
};
