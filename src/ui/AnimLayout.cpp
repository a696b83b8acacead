#include "ui/AnimLayout.h"

#include <cairo.h>

#include <cstdlib>

#include "effects/engine/EffectManager.h"
#include "toolkit/core/PaintManagerUI.h"

namespace DuiLib {

namespace {

constexpr unsigned kFramePeriodMs = 50;

bool LeftOutOfSlideshow(unsigned effectId) {
    return effectId == 25 || effectId == 77 || effectId == 78;
}

}  // namespace

unsigned DrawSlideEffectId(const std::function<int()>& random) {
    unsigned id = 0;
    do {
        id = static_cast<unsigned>(random() % 78) + 2;
    } while (LeftOutOfSlideshow(id));
    return id;
}

void AnimLayout::ContextRelease::operator()(cairo_t* context) const {
    cairo_destroy(context);
}

AnimLayout::AnimLayout()
    : effectManager_(GetEffectManager()), engine_(effectManager_->CreateEffectEngine()) {}

AnimLayout::~AnimLayout() {
    if (engine_) {
        engine_->ClearTransitions();
        effectManager_->ReleaseEffectEngine(engine_);
    }
}

std::wstring AnimLayout::GetClass() const {
    return L"AnimLayoutUI";
}

CControlUI* AnimLayout::GetInterface(std::wstring_view name) {
    if (name == L"AnimLayout") {
        return this;
    }
    return CVerticalLayoutUI::GetInterface(name);
}

void AnimLayout::DoPaint(cairo_t* dc, const RECT& paint) {
    if (!animating_) {
        CContainerUI::DoPaint(dc, paint);
        return;
    }
    // The buffer already holds the children: they are not painted on their own.
    const RECT& rc = GetPos();
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.BlendFlags = 0;
    blend.SourceConstantAlpha = 255;
    blend.AlphaFormat = AC_SRC_ALPHA;
    // The bitmaps have the display's pixels; the control's rectangle is in layout units.
    if (shownBefore_) {
        CRenderEngine::AlphaBlend(dc, rc.left, rc.top, rc.Width(), rc.Height(),
                                  shownBefore_->Surface(), 0, 0, shownBefore_->Width(),
                                  shownBefore_->Height(), blend);
    } else if (GetBkColor() != 0) {
        CRenderEngine::DrawColor(dc, rc, GetBkColor());
    }
    captured_->MarkDirty();
    AlphaBlend(dc, rc.left, rc.top, rc.Width(), rc.Height(), memoryDc_.get(), 0, 0,
               captured_->Width(), captured_->Height(), blend);
}

unsigned AnimLayout::DrawEffectId() {
    // The C library's generator as the process seeded it; some effects reseed it.
    return DrawSlideEffectId([] { return std::rand(); });
}

bool AnimLayout::StartTransition() {
    if (animating_ || !engine_) {
        return false;
    }
    auto bitmap = CRenderEngine::GenerateBitmap(GetManager(), this, GetPos());
    auto showing = CRenderEngine::GenerateBitmap(GetManager(), this, GetPos());
    if (!bitmap || !showing) {
        return false;
    }
    std::unique_ptr<cairo_t, ContextRelease> context(cairo_create(bitmap->Surface()));
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    TransitionParams params;
    params.key = this;
    params.bitmap = bitmap.get();
    params.drawingContext = context.get();
    params.width = bitmap->Width();
    params.height = bitmap->Height();
    params.pixels = bitmap->Bits();
    params.effectId = DrawEffectId();
    params.framePeriod = kFramePeriodMs;
    params.showing = 1;
    if (engine_->AddTransition(params) == 0) {
        return false;
    }
    captured_ = std::move(bitmap);
    showing_ = std::move(showing);
    memoryDc_ = std::move(context);
    animating_ = true;
    engine_->RunTransitions(this, 0);
    if (animating_) {
        // The engine came back without finishing: never leave the control painting a buffer
        // nobody updates.
        engine_->RemoveTransition(this);
        ReleaseCapture();
    }
    return true;
}

void AnimLayout::EffectStarted(void*, unsigned) {}

void AnimLayout::EffectFinished(void* key, unsigned) {
    if (!key) {
        return;
    }
    ReleaseCapture();
}

void AnimLayout::ReleaseCapture() {
    animating_ = false;
    memoryDc_.reset();
    captured_.reset();
    if (showing_) {
        shownBefore_ = std::move(showing_);
    }
    Invalidate();
}

void AnimLayout::FrameReady() {
    // The frame reaches the screen now, inside the engine's loop: the window's own loop does
    // not run until the transition has ended.
    if (CPaintManagerUI* manager = GetManager()) {
        manager->Invalidate();
        manager->UpdateNow();
    }
}

}  // namespace DuiLib
