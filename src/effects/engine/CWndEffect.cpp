#include "effects/engine/CWndEffect.h"

#include <cstring>
#include <limits>
#include <new>

#include "effects/engine/IEffect.h"

namespace {

constexpr unsigned kFirstEffectId = 2;
constexpr unsigned kLastEffectId = 85;

// Frees everything a transition holds, in the order the effect expects.
void Dispose(TransitionItem& item) {
    item.finalImage.reset();
    if (item.effect) {
        item.effect->Release();
        item.effect.reset();
    }
}

}  // namespace

CWndEffect::CWndEffect(Clock clock, EffectFactory factory)
    : cursor_(items_.end()), clock_(std::move(clock)), factory_(std::move(factory)) {}

CWndEffect::~CWndEffect() {
    ClearTransitions();
}

int CWndEffect::AddTransition(const TransitionParams& params) {
    if (params.effectId < kFirstEffectId || params.effectId > kLastEffectId ||
        params.framePeriod == 0) {
        return 0;
    }
    // An image with no pixels has nothing to animate, and its copy size must not overflow.
    if (params.width <= 0 || params.height <= 0 || params.pixels == nullptr) {
        return 0;
    }
    const auto pixelCount =
        static_cast<std::uint64_t>(params.width) * static_cast<std::uint64_t>(params.height);
    if (pixelCount > std::numeric_limits<std::size_t>::max() / 4 ||
        pixelCount * 4 > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) {
        return 0;
    }
    const std::size_t bytes = static_cast<std::size_t>(pixelCount) * 4;

    TransitionItem item;
    static_cast<TransitionParams&>(item) = params;
    item.finalImage.reset(new (std::nothrow) std::uint8_t[bytes]);
    if (!item.finalImage) {
        return 0;
    }
    std::memcpy(item.finalImage.get(), params.pixels, bytes);
    item.frameIndex = 0;
    item.finished = 0;
    item.effect.reset(factory_(params.effectId));
    if (!item.effect) {
        return 0;
    }
    item.effect->Prepare(item);
    items_.push_back(std::move(item));
    return 1;
}

CWndEffect::ItemList::iterator CWndEffect::Drop(ItemList::iterator it) {
    if (it == cursor_) {
        ++cursor_;
    }
    Dispose(*it);
    return items_.erase(it);
}

int CWndEffect::RemoveTransition(void* key) {
    int removed = 0;
    for (auto it = items_.begin(); it != items_.end();) {
        if (it->key == key) {
            it = Drop(it);
            removed = 1;
        } else {
            ++it;
        }
    }
    return removed;
}

int CWndEffect::ClearTransitions() {
    for (auto it = items_.begin(); it != items_.end();) {
        it = Drop(it);
    }
    return 1;
}

void CWndEffect::StepFrames(IUIEffectCallBack& callback, std::uint64_t elapsed) {
    for (cursor_ = items_.begin(); cursor_ != items_.end();) {
        TransitionItem& item = *cursor_++;
        if (item.finished) {
            continue;
        }
        if (item.frameIndex == 0) {
            item.frameIndex = 1;
            item.effect->ComputeFrame(item);
            // May drop this very item; nothing below touches it.
            callback.EffectStarted(item.key, item.effectId);
        } else if (elapsed / item.framePeriod >= item.frameIndex) {
            ++item.frameIndex;
            item.effect->ComputeFrame(item);
        }
    }
}

void CWndEffect::ReapFinished(IUIEffectCallBack& callback) {
    for (cursor_ = items_.begin(); cursor_ != items_.end();) {
        auto it = cursor_++;
        if (!it->finished) {
            continue;
        }
        // Taken out of the list before the callback, so the callback may clear the engine.
        ItemList reaped;
        reaped.splice(reaped.end(), items_, it);
        TransitionItem& item = reaped.front();
        callback.EffectFinished(item.key, item.effectId);
        Dispose(item);
    }
}

int CWndEffect::RunTransitions(IUIEffectCallBack* callback, int /*reserved*/) {
    // A callback that runs the engine again would step items twice per pass.
    if (callback == nullptr || running_) {
        return 0;
    }
    running_ = true;
    const std::uint64_t start = clock_.now();
    std::uint64_t elapsed = 0;
    while (!items_.empty()) {
        StepFrames(*callback, elapsed);
        callback->FrameReady();
        ReapFinished(*callback);
        clock_.sleep(1);
        elapsed = clock_.now() - start;
    }
    cursor_ = items_.end();
    running_ = false;
    return 1;
}
