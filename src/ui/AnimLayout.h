#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "effects/engine/IUIEffect.h"
#include "toolkit/layout/VerticalLayoutUI.h"
#include "toolkit/render/RenderEngine.h"

class IUiEffectManagerImpl;

namespace DuiLib {

// The slideshow control: a vertical layout that animates each change of its content. A
// transition captures the control as it now looks (background picture and children), hands
// the picture to its own transition engine with a random effect, and paints the engine's
// buffer instead of itself until the engine reports the end. The buffer is drawn over what
// the control showed before (the last slide), or over its own background colour for the first
// one, never over whatever lies behind the control. The whole transition runs inside
// StartTransition on the window's thread, with a forced repaint of the window every pass.
class AnimLayout : public CVerticalLayoutUI, public IUIEffectCallBack {
public:
    AnimLayout();
    ~AnimLayout() override;

    std::wstring GetClass() const override;
    // Answers "AnimLayout", then what a vertical layout answers.
    CControlUI* GetInterface(std::wstring_view name) override;
    void DoPaint(cairo_t* dc, const RECT& paint) override;

    // True when a transition ran to its end; false when none was started: one is already
    // running, the control has no area to capture, or the engine refused it. Nothing is held
    // afterwards either way.
    bool StartTransition();
    bool IsAnimating() const { return animating_; }

    void EffectStarted(void* key, unsigned effectId) override;
    void EffectFinished(void* key, unsigned effectId) override;
    void FrameReady() override;

protected:
    // The effect of the next transition.
    virtual unsigned DrawEffectId();

private:
    struct ContextRelease {
        void operator()(cairo_t* context) const;
    };

    void ReleaseCapture();

    bool animating_ = false;
    // The capture's drawing context and the capture, whose pixels are the engine's frame
    // buffer; both live for one transition.
    std::unique_ptr<cairo_t, ContextRelease> memoryDc_;
    std::unique_ptr<CBitmap> captured_;
    // The picture being shown by the running transition, and the one the last transition
    // ended on: what the next one starts from.
    std::unique_ptr<CBitmap> showing_;
    std::unique_ptr<CBitmap> shownBefore_;
    IUiEffectManagerImpl* effectManager_ = nullptr;
    IUIEffect* engine_ = nullptr;
};

// The slideshow's draw from the effect catalogue: random() % 78 + 2, drawn again while it
// gives an effect the slideshow leaves out (25, 77, 78). Always 2 to 79.
unsigned DrawSlideEffectId(const std::function<int()>& random);

}  // namespace DuiLib
