#include "toolkit/core/ToolTipTracker.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>

#include "toolkit/base/UiScale.h"
#include "toolkit/core/ControlUI.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/render/TextLayout.h"
#include "toolkit/system/MessageQueue.h"
#include "toolkit/system/ToolTipWindow.h"
#include "toolkit/system/WindowWnd.h"

namespace DuiLib {

namespace {

constexpr UINT kRestTimer = 1;
constexpr UINT kRestMs = 500;
// Below the pointer's hot spot, clear of a pointer picture of ordinary size.
constexpr int kBelowPointer = 22;
constexpr int kPadX = 7;
constexpr int kPadY = 4;
constexpr DWORDCOLOR kBackground = 0xFF2E3440;
constexpr DWORDCOLOR kBorder = 0xFF1C2028;
constexpr DWORDCOLOR kText = 0xFFF5F6F8;

}  // namespace

ToolTipTracker::ToolTipTracker(CPaintManagerUI& manager) : manager_(manager) {}

ToolTipTracker::~ToolTipTracker() {
    StopWaiting();
}

void ToolTipTracker::PointerAt(CControlUI* control, POINT pt) {
    pointer_ = pt;
    if (control != control_) {
        Hide();
        StopWaiting();
        control_ = control;
        dismissed_ = false;
    }
    // The wait starts again on every move until the tooltip shows: it is for a resting pointer.
    if (control_ && !dismissed_ && shownText_.empty() && !control_->GetToolTip().empty()) {
        StartWaiting();
    }
}

void ToolTipTracker::Dismiss() {
    Hide();
    StopWaiting();
    dismissed_ = control_ != nullptr;
}

void ToolTipTracker::Forget(CControlUI* control) {
    if (control && control == control_) {
        Hide();
        StopWaiting();
        control_ = nullptr;
    }
}

void ToolTipTracker::StartWaiting() {
    HWND hwnd = manager_.GetPaintWindow();
    if (!hwnd) {
        return;
    }
    waiting_ = true;
    detail::SetTimer(hwnd, reinterpret_cast<std::uintptr_t>(this), kRestTimer, kRestMs, [this] {
        StopWaiting();
        Show();
    });
}

void ToolTipTracker::StopWaiting() {
    if (waiting_) {
        waiting_ = false;
        detail::KillTimer(manager_.GetPaintWindow(), reinterpret_cast<std::uintptr_t>(this),
                          kRestTimer);
    }
}

void ToolTipTracker::Show() {
    CWindowWnd* window = FromHandle(manager_.GetPaintWindow());
    if (!window || !control_ || !control_->IsVisible()) {
        return;
    }
    std::wstring text = translate_ ? translate_(control_->GetToolTip()) : control_->GetToolTip();
    if (text.empty()) {
        return;
    }
    // The window's default font.
    TextLayout layout(nullptr, &manager_, text, -1);
    SIZE size = layout.Size();
    int width = size.cx + 2 * kPadX;
    int height = size.cy + 2 * kPadY;
    double scale = UiScale();
    const auto painted = CBitmap::Create(ToDisplayCeil(width), ToDisplayCeil(height));
    if (!painted) {
        return;
    }
    cairo_t* dc = cairo_create(painted->Surface());
    cairo_scale(dc, scale, scale);
    RECT all{0, 0, width, height};
    CRenderEngine::DrawColor(dc, all, kBackground);
    CRenderEngine::DrawBorder(dc, all, 1, kBorder);
    layout.Draw(dc, kPadX, kPadY, kText);
    cairo_destroy(dc);

    // Below the pointer; above it when the work area ends first; never past its sides.
    POINT at = window->ClientToScreen(pointer_);
    RECT work = window->GetMonitorWorkArea();
    int x = std::clamp(at.x, work.left, std::max(work.left, work.right - width));
    int y = at.y + kBelowPointer;
    if (y + height > work.bottom) {
        y = std::max(work.top, at.y - height - 4);
    }
    if (!window_) {
        window_ = std::make_unique<detail::ToolTipWindow>();
    }
    if (window_->Show(painted->Surface(), {x, y})) {
        shownText_ = std::move(text);
        shownRect_ = {x, y, x + width, y + height};
    }
}

void ToolTipTracker::Hide() {
    if (window_) {
        window_->Hide();
    }
    shownText_.clear();
}

}  // namespace DuiLib
