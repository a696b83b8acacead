#pragma once

#include <memory>

#include "effects/engine/IEffect.h"
#include "effects/motion/CriticalDamp.h"

// Ids 66–73: glides in along the image's diagonal with a critically damped motion, from
// 66 top left, 67 top right, 68 bottom left, 69 bottom right, 70 the right, 71 the left,
// 72 the top, 73 the bottom. Its frame count stays 0: it ends by its own test.
class CDampSlideEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
    void Release() override;

private:
    float time = 0.0f;
    std::unique_ptr<Motion::CCriticalDamp> curve;
    float timeDivisor = 0.0f;
    float aspect = 0.0f;
};
