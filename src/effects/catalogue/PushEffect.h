#pragma once

#include "effects/engine/IEffect.h"

// Ids 39–42: the image is stretched into a rectangle whose one edge moves across the frame
// by a tenth a frame: 39 from the right edge, 40 from the left, 41 from the top, 42 from
// the bottom. Hide: the opposite edge moves and squeezes the image out.
class CPushEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
