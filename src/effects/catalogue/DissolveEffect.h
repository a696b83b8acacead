#pragma once

#include <vector>

#include "effects/engine/IEffect.h"

// Id 43: an eighth of the pixels, chosen at random among those not yet drawn, appears each
// frame; the last frame completes the image. Hide: the chosen pixels become transparent.
class CDissolveEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
    void Release() override;

private:
    // The frame (0 to 7) at which each pixel appears: W × H / 8 pixels for each of the
    // first seven frames and the rest for the last, in shuffled order. A frame then finds
    // its pixels in one pass over the image instead of by random probing, which on a large
    // image spends most of its time waiting for memory.
    std::vector<unsigned char> mask;
};
