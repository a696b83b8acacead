#pragma once

#include <cstdint>
#include <functional>
#include <list>

#include "effects/engine/IUIEffect.h"
#include "effects/engine/TransitionItem.h"

class IEffect;

// The transition engine. Single-threaded: RunTransitions computes every frame inside the
// call, one pass about every millisecond, and calls back synchronously. Callbacks may
// remove or clear transitions.
class CWndEffect : public IUIEffect {
public:
    // Milliseconds of a monotonic clock, and a pause between passes.
    struct Clock {
        std::function<std::uint64_t()> now;
        std::function<void(unsigned milliseconds)> sleep;
    };
    using EffectFactory = std::function<IEffect*(unsigned effectId)>;

    // The process's steady clock and CreateEffect.
    CWndEffect();
    // For tests: a clock to drive and an effect factory of their own.
    CWndEffect(Clock clock, EffectFactory factory);
    ~CWndEffect() override;

    CWndEffect(const CWndEffect&) = delete;
    CWndEffect& operator=(const CWndEffect&) = delete;

    int AddTransition(const TransitionParams& params) override;
    int RemoveTransition(void* key) override;
    int ClearTransitions() override;
    int RunTransitions(IUIEffectCallBack* callback, int reserved) override;

    std::size_t TransitionCount() const { return items_.size(); }

private:
    using ItemList = std::list<TransitionItem>;

    void StepFrames(IUIEffectCallBack& callback, std::uint64_t elapsed);
    void ReapFinished(IUIEffectCallBack& callback);
    // Erases one item, keeping the pass's cursor valid.
    ItemList::iterator Drop(ItemList::iterator it);

    ItemList items_;
    // The next item of the running pass; a callback that drops it moves it on.
    ItemList::iterator cursor_;
    bool running_ = false;
    Clock clock_;
    EffectFactory factory_;
};
