/*
 * Checks the two damped motion curves that the slide effects animate with, against reference
 * samples and closed forms. Sample starts at t = 0 and steps by π/ω/6, so with ω = 2 each step is
 * about 0.2618. The under-damped test compares samples truncated to integers. The critically
 * damped test compares raw floats and checks that they fall at every step and stay positive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/motion/CriticalDamp.h"
#include "effects/motion/UnderDamp.h"

namespace {

constexpr float kPi = 3.1415927f;

// The time step the slide effects use: π / ω / 6 with ω = 2, accumulated in floats.
std::vector<float> Sample(Motion::CDamp& curve, int count) {
    std::vector<float> values;
    float t = 0.0f;
    for (int i = 0; i < count; ++i) {
        values.push_back(curve.Evaluate(t));
        t = t + kPi / curve.GetFrequency() / 6.0f;
    }
    return values;
}

TEST(UnderDamp, MatchesTheReferenceValuesTruncated) {
    Motion::CUnderDamp curve;
    curve.SetAmplitude(40.0f);
    curve.SetDamping(0.9f);
    curve.SetFrequency(2.0f);
    const std::vector<int> expected = {40, 28, 14, 3, -4, -8, -9, -7, -5, -2, 0, 1, 1, 1, 1, 0};
    const std::vector<float> values = Sample(curve, static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(static_cast<int>(std::trunc(values[i])), expected[i]) << "step " << i;
}

TEST(UnderDamp, DefaultsAreAmplitude40Damping08Frequency2) {
    Motion::CUnderDamp curve;
    EXPECT_FLOAT_EQ(curve.GetFrequency(), 2.0f);
    for (float t : {0.0f, 0.3f, 1.0f, 2.5f}) {
        // 3.36 is ω² − d² = 4 − 0.64 for the defaults ω = 2 and d = 0.8. So the expected curve
        // oscillates at √3.36 ≈ 1.833 under a decaying envelope of amplitude 40.
        const float expected = 40.0f * std::exp(-0.8f * t) * std::cos(std::sqrt(3.36f) * t);
        EXPECT_NEAR(curve.Evaluate(t), expected, 1e-4f) << "t = " << t;
    }
}

TEST(UnderDamp, DampingAboveFrequencyDecaysWithoutNaN) {
    Motion::CUnderDamp curve;
    curve.SetDamping(3.0f);
    curve.SetFrequency(1.0f);
    for (float t : {0.0f, 0.5f, 2.0f}) {
        const float v = curve.Evaluate(t);
        EXPECT_TRUE(std::isfinite(v));
        // With damping 3 above frequency 1, the expected value is the bare envelope 40 e^(−3t),
        // with no cosine factor at all.
        EXPECT_NEAR(v, 40.0f * std::exp(-3.0f * t), 1e-4f);
    }
}

TEST(CriticalDamp, MatchesTheReferenceValuesAndFallsBelowTwoAfter23Steps) {
    Motion::CCriticalDamp curve;
    // √(400 × 300) ≈ 346.41 is also the first expected sample, the value at t = 0.
    curve.SetConstantTerm(std::sqrt(400.0f * 300.0f));
    curve.SetLinearTerm(0.0f);
    curve.SetDamping(0.9f);
    curve.SetFrequency(2.0f);
    const std::vector<float> values = Sample(curve, 30);
    const float expected[] = {346.41f, 273.69f, 216.24f, 170.85f, 134.98f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(values[static_cast<std::size_t>(i)], expected[i], 0.01f) << "step " << i;
    // Index 22 is the 23rd sample and the first one below 2, while index 21 is still at or above
    // it.
    EXPECT_NEAR(values[22], 1.943f, 0.001f);
    EXPECT_GE(values[21], 2.0f);
    for (std::size_t i = 1; i < values.size(); ++i) {
        EXPECT_LT(values[i], values[i - 1]);
        EXPECT_GT(values[i], 0.0f);  // never changes sign
    }
}

TEST(CriticalDamp, ConstructsWithItsOwnDefaults) {
    Motion::CCriticalDamp curve;
    EXPECT_FLOAT_EQ(curve.Evaluate(0.0f), 40.0f);
    EXPECT_FLOAT_EQ(curve.GetFrequency(), 1.0f);
    // (40 t + 40) e^(−t)
    EXPECT_NEAR(curve.Evaluate(1.0f), 80.0f * std::exp(-1.0f), 1e-4f);
}

}  // namespace
