#include "effects/motion/CriticalDamp.h"

#include <cmath>

namespace Motion {

CCriticalDamp::CCriticalDamp() : constantTerm(amplitude), linearTerm(amplitude) {
    damping = 1.0f;
    frequency = 1.0f;
    phase = 0.0f;
}

float CCriticalDamp::Evaluate(float t) {
    const float linear = linearTerm * t + constantTerm;
    return linear * std::exp(-damping * t);
}

}  // namespace Motion
