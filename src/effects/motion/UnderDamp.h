#pragma once

#include "effects/motion/Damp.h"

namespace Motion {

// Oscillating decay: (A × e^(−β·t)) × cos(√(ω² − β²) × t + φ). Defined for β ≤ ω; with
// β > ω (no oscillation left) it returns the plain decay A × e^(−β·t) × cos φ.
class CUnderDamp : public CDamp {
public:
    float Evaluate(float t) override;
};

}  // namespace Motion
