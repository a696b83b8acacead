#pragma once

#include "effects/motion/Damp.h"

namespace Motion {

// Critically damped glide: (C2 × t + C1) × e^(−β·t). The frequency does not enter the
// value; owners read it to size their time step.
class CCriticalDamp : public CDamp {
public:
    CCriticalDamp();

    float Evaluate(float t) override;

    void SetConstantTerm(float value) { constantTerm = value; }
    void SetLinearTerm(float value) { linearTerm = value; }

private:
    float constantTerm;
    float linearTerm;
};

}  // namespace Motion
