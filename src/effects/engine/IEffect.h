#pragma once

struct TransitionItem;

// One effect algorithm. An object serves exactly one transition: it is created for it,
// prepared once, asked for each frame and released, so it may keep per-transition state.
class IEffect {
public:
    // Writes frame item.frameIndex (1 for the first) into item.pixels from
    // item.finalImage and sets item.finished on the last frame.
    virtual void ComputeFrame(TransitionItem& item) = 0;
    // Sets the frame count and any per-transition state; some effects already change the
    // caller's buffer here.
    virtual void Prepare(TransitionItem& item) = 0;
    // Frees per-transition state; called once after the last frame or when dropped.
    virtual void Release() = 0;
    virtual ~IEffect() = default;
};

// Base of every effect: does nothing, and holds the frame count `Prepare` sets.
class CEffect : public IEffect {
public:
    void ComputeFrame(TransitionItem&) override {}
    void Prepare(TransitionItem&) override {}
    void Release() override {}

    int FrameCount() const { return frameCount; }

protected:
    int frameCount = 0;
};
