#pragma once

namespace Motion {

// A spring curve: displacement in pixels at a dimensionless time t. Single precision
// throughout, every intermediate result a float, so the values match frame for frame.
class CDamp {
public:
    CDamp() = default;
    virtual ~CDamp() = default;

    virtual float Evaluate(float t) = 0;

    void SetAmplitude(float value) { amplitude = value; }
    void SetDamping(float value) { damping = value; }
    void SetFrequency(float value) { frequency = value; }
    void SetPhase(float value) { phase = value; }
    float GetFrequency() const { return frequency; }

protected:
    float amplitude = 40.0f;
    float damping = 0.8f;
    float frequency = 2.0f;
    float phase = 0.0f;
};

}  // namespace Motion
