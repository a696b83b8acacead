#pragma once

#include "effects/engine/TransitionParams.h"

// Implemented by the owner of the transitions; called back inside RunTransitions.
class IUIEffectCallBack {
public:
    // After the first frame of a transition has been computed.
    virtual void EffectStarted(void* key, unsigned effectId) = 0;
    // After the FrameReady that followed its last frame; the buffer is no longer touched.
    virtual void EffectFinished(void* key, unsigned effectId) = 0;
    // Once every pass, whether or not a frame was computed.
    virtual void FrameReady() = 0;

protected:
    ~IUIEffectCallBack() = default;
};

// One transition engine.
class IUIEffect {
public:
    virtual ~IUIEffect() = default;
    // 1 registered, 0 refused (id outside 2..85, zero frame period, no image, no memory).
    virtual int AddTransition(const TransitionParams& params) = 0;
    // 1 if at least one transition of `key` was dropped (no callbacks), else 0.
    virtual int RemoveTransition(void* key) = 0;
    // Drops every transition without callbacks; returns 1.
    virtual int ClearTransitions() = 0;
    // Runs every registered transition to its end on the calling thread; 0 if `callback`
    // is null, else 1. `reserved` is unused (pass 0).
    virtual int RunTransitions(IUIEffectCallBack* callback, int reserved) = 0;
};
