#pragma once

#include "effects/catalogue/CairoEffect.h"

// Id 75: four blades around the centre, one in each quarter turn, uncover the image. Blade
// j spans from j × 90° to (j + 1) × 90° less its rotation, which falls from 36° by 9° a
// frame, so the blades widen until they meet; the last frame shows the image whole. Hide:
// the rotation grows by 9° a frame from a full blade, and the last frame is empty.
class CPinWheelEffect : public CCairoEffect {
protected:
    void PrepareFrames(TransitionItem& item) override;
    void DrawFrame(TransitionItem& item, int k) override;
};
