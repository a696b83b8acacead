#include "effects/motion/UnderDamp.h"

#include <cmath>

namespace Motion {

float CUnderDamp::Evaluate(float t) {
    const float decay = std::exp(-damping * t);
    const float envelope = amplitude * decay;
    const float squared = frequency * frequency - damping * damping;
    const float dampedFrequency = squared > 0.0f ? std::sqrt(squared) : 0.0f;
    const float angle = dampedFrequency * t + phase;
    return envelope * std::cos(angle);
}

}  // namespace Motion
