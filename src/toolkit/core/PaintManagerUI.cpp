#include "toolkit/core/PaintManagerUI.h"

#include <cairo.h>

#include <algorithm>

#include "platform/Folders.h"
#include "platform/StepTimes.h"
#include "toolkit/base/UiScale.h"
#include "toolkit/base/Utf.h"
#include "toolkit/core/AccessHooks.h"
#include "toolkit/core/ContainerUI.h"
#include "toolkit/core/FocusOrder.h"
#include "toolkit/render/LargeSurface.h"
#include "toolkit/render/RenderEngine.h"
#include "toolkit/system/MessageQueue.h"
#include "toolkit/system/WindowWnd.h"

namespace DuiLib {

namespace {

void* g_instance = nullptr;

int LowWord(LPARAM value) {
    return static_cast<int>(value & 0xFFFF);
}
int HighWord(LPARAM value) {
    return static_cast<int>((value >> 16) & 0xFFFF);
}

bool IsInside(const CControlUI* control, const CControlUI* ancestor) {
    for (; control; control = control->GetParent()) {
        if (control == ancestor) {
            return true;
        }
    }
    return false;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() = default;

CPaintManagerUI::~CPaintManagerUI() {
    TellAccess(*this, WindowHint::Gone);
    popup_ = nullptr;
    popupOwner_ = nullptr;
    root_.reset();
    for (const auto& [control, id] : timers_) {
        detail::KillTimer(hwnd_, reinterpret_cast<std::uintptr_t>(control), id);
    }
    if (CWindowWnd* window = FromHandle(hwnd_); window && window->GetPainter() == this) {
        window->SetPainter(nullptr);
    }
    if (dc_) {
        cairo_destroy(dc_);
    }
    if (surface_) {
        cairo_surface_destroy(surface_);
    }
}

void CPaintManagerUI::SetInstance(void* instance) {
    g_instance = instance;
}

void* CPaintManagerUI::GetInstance() {
    return g_instance;
}

CDuiString CPaintManagerUI::GetInstancePath() {
    return Widen(platform::ExecutableFolder());
}

void CPaintManagerUI::SetResourcePath(std::wstring_view path) {
    SetResourceFolder(path);
}

const CDuiString& CPaintManagerUI::GetResourcePath() {
    return GetResourceFolder();
}

void CPaintManagerUI::MessageLoop() {
    detail::Message message;
    while (detail::Next(message, true) != detail::Fetch::Quit) {
        detail::DispatchMessage(message);
    }
}

bool CPaintManagerUI::PumpMessages() {
    detail::Message message;
    while (true) {
        switch (detail::Next(message, false)) {
            case detail::Fetch::Message:
                detail::DispatchMessage(message);
                break;
            case detail::Fetch::Quit:
                return false;
            case detail::Fetch::Empty:
                return true;
        }
    }
}

void CPaintManagerUI::Init(HWND hwnd) {
    hwnd_ = hwnd;
    if (CWindowWnd* window = FromHandle(hwnd)) {
        window->SetPainter(this);
        RECT client = window->GetClientRect();
        SetClientSize(client.right, client.bottom);
    }
}

// No screen is larger; a layout cannot make the toolkit allocate more.
constexpr int kMaxClientSide = 8192;
// Cairo's own limit is 32767 pixels a side.
constexpr int kMaxSurfaceSide = 16384;

void CPaintManagerUI::SetClientSize(int cx, int cy) {
    cx = std::clamp(cx, 1, kMaxClientSide);
    cy = std::clamp(cy, 1, kMaxClientSide);
    if (surface_ && clientSize_.cx == cx && clientSize_.cy == cy) {
        return;
    }
    clientSize_ = {cx, cy};
    if (dc_) {
        cairo_destroy(dc_);
    }
    if (surface_) {
        cairo_surface_destroy(surface_);
    }
    // The surface has the display's pixels; everything draws on it in layout units.
    const double scale = UiScale();
    surface_ = CreateArgbSurface(std::min(ToDisplayCeil(cx), kMaxSurfaceSide),
                                 std::min(ToDisplayCeil(cy), kMaxSurfaceSide));
    dc_ = cairo_create(surface_);
    cairo_scale(dc_, scale, scale);
    needLayout_ = true;
    Invalidate();
}

void CPaintManagerUI::SetInitSize(int cx, int cy) {
    cx = std::clamp(cx, 0, kMaxClientSide);
    cy = std::clamp(cy, 0, kMaxClientSide);
    initSize_ = {cx, cy};
    if (CWindowWnd* window = FromHandle(hwnd_); window && cx > 0 && cy > 0) {
        window->ResizeClient(cx, cy);
        SetClientSize(cx, cy);
    }
}

bool CPaintManagerUI::AttachDialog(CControlUI* root) {
    return AttachDialog(std::unique_ptr<CControlUI>(root));
}

bool CPaintManagerUI::AttachDialog(std::unique_ptr<CControlUI> root) {
    if (!root) {
        return false;
    }
    ClosePopup();
    hot_ = captured_ = focus_ = nullptr;
    root_ = std::move(root);
    root_->SetManager(this, nullptr);
    if (!surface_ && initSize_.cx > 0 && initSize_.cy > 0) {
        SetClientSize(initSize_.cx, initSize_.cy);
    }
    firstLayout_ = true;
    needLayout_ = true;
    LayoutIfNeeded();
    Invalidate();
    TellAccess(*this, WindowHint::Created);
    return true;
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
    if (!notifier ||
        std::find(notifiers_.begin(), notifiers_.end(), notifier) != notifiers_.end()) {
        return false;
    }
    notifiers_.push_back(notifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
    return std::erase(notifiers_, notifier) > 0;
}

void CPaintManagerUI::SendNotify(CControlUI* sender, std::wstring_view type, WPARAM wParam,
                                 LPARAM lParam) {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    msg.ptMouse = lastMouse_;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // A notifier may add or remove notifiers; the ones registered now all hear this one.
    std::vector<INotifyUI*> notifiers = notifiers_;
    for (INotifyUI* notifier : notifiers) {
        if (std::find(notifiers_.begin(), notifiers_.end(), notifier) != notifiers_.end()) {
            notifier->Notify(msg);
        }
    }
}

CControlUI* CPaintManagerUI::FindControl(std::wstring_view name) const {
    return root_ ? root_->FindControlByName(name) : nullptr;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
    const_cast<CPaintManagerUI*>(this)->LayoutIfNeeded();
    if (popup_) {
        if (CControlUI* found = popup_->FindControlAt(pt)) {
            return found;
        }
    }
    return root_ ? root_->FindControlAt(pt) : nullptr;
}

const TFontInfo* CPaintManagerUI::GetFont(int index) const {
    auto found = fonts_.find(index);
    return found != fonts_.end() ? &found->second : &GetDefaultFont();
}

void CPaintManagerUI::AddFont(int index, const TFontInfo& font, bool isDefault) {
    fonts_[index] = font;
    if (isDefault) {
        defaultFont_ = index;
    }
    Invalidate();
}

const TFontInfo& CPaintManagerUI::GetDefaultFont() const {
    static const TFontInfo builtIn;
    if (auto found = fonts_.find(defaultFont_); found != fonts_.end()) {
        return found->second;
    }
    if (auto found = fonts_.find(0); found != fonts_.end()) {
        return found->second;
    }
    return builtIn;
}

void CPaintManagerUI::AddDefaultAttributeList(std::wstring_view tag, std::wstring_view list) {
    defaultAttributes_[std::wstring(tag)] = list;
}

std::wstring CPaintManagerUI::GetDefaultAttributeList(std::wstring_view tag) const {
    auto found = defaultAttributes_.find(tag);
    return found == defaultAttributes_.end() ? std::wstring() : found->second;
}

void CPaintManagerUI::Invalidate() {
    paintPending_ = true;
}

void CPaintManagerUI::Invalidate(const RECT&) {
    // The whole window is painted each time: it is small, and effects repaint it whole anyway.
    paintPending_ = true;
}

bool CPaintManagerUI::TakePaintPending() {
    bool pending = paintPending_ && hwnd_ != nullptr;
    paintPending_ = false;
    return pending;
}

void CPaintManagerUI::LayoutIfNeeded() {
    if (!root_ || !needLayout_) {
        return;
    }
    needLayout_ = false;
    SIZE size = surface_ ? clientSize_ : initSize_;
    root_->Place({0, 0, size.cx, size.cy});
    if (popup_) {
        ClosePopup();
    }
}

void CPaintManagerUI::Paint() {
    if (!surface_) {
        return;
    }
    LayoutIfNeeded();
    if (firstLayout_ && root_) {
        firstLayout_ = false;
        SendNotify(root_.get(), L"windowinit");
        TellAccess(*this, WindowHint::Shown);
        LayoutIfNeeded();
        // A window opens with the keyboard in it: on what the program chose, else on the
        // default button or the first tab stop; and it shows where, so that a keyboard user
        // need not press a key to find out.
        if (!focus_) {
            SetFocus(InitialFocus(root_.get()));
        }
        focusVisible_ = focus_ != nullptr;
    }
    cairo_save(dc_);
    cairo_set_operator(dc_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(dc_, ((windowColor_ >> 16) & 0xFF) / 255.0,
                          ((windowColor_ >> 8) & 0xFF) / 255.0, (windowColor_ & 0xFF) / 255.0,
                          ((windowColor_ >> 24) & 0xFF) / 255.0);
    cairo_paint(dc_);
    cairo_restore(dc_);
    RECT all{0, 0, clientSize_.cx, clientSize_.cy};
    if (root_) {
        root_->DoPaint(dc_, all);
    }
    PaintFocusOutline();
    if (popup_) {
        popup_->DoPaint(dc_, all);
    }
    // Outside the window's region nothing is shown: clear it, for displays without shapes and
    // for pictures of the window.
    CWindowWnd* window = FromHandle(hwnd_);
    SIZE corner = window ? window->GetRoundRgnCorner() : SIZE{};
    if (corner.cx > 0 && corner.cy > 0) {
        cairo_save(dc_);
        cairo_set_fill_rule(dc_, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(dc_, 0, 0, clientSize_.cx, clientSize_.cy);
        CRenderEngine::RoundRectPath(dc_, {0, 0, clientSize_.cx, clientSize_.cy}, corner);
        cairo_set_operator(dc_, CAIRO_OPERATOR_CLEAR);
        cairo_fill(dc_);
        cairo_restore(dc_);
    }
    cairo_surface_flush(surface_);
}

// Around the control, just outside it, so it never covers the control's own picture.
void CPaintManagerUI::PaintFocusOutline() {
    if (!focusVisible_ || !windowActive_ || !focus_ || !focus_->IsVisible() ||
        focus_->HasOwnFocusLook() || focusColor_ == 0) {
        return;
    }
    const RECT pos = focus_->GetVisibleBounds();
    RECT ring{pos.left - 3, pos.top - 3, pos.right + 3, pos.bottom + 3};
    SIZE round = focus_->GetBorderRound();
    CRenderEngine::DrawBorder(dc_, ring, 2, focusColor_,
                              {std::max(round.cx, 4) + 6, std::max(round.cy, 4) + 6});
}

void CPaintManagerUI::Present() {
    if (CWindowWnd* window = FromHandle(hwnd_)) {
        window->PresentSurface(surface_);
    }
}

void CPaintManagerUI::UpdateNow() {
    paintPending_ = false;
    {
        platform::step_times::Scope step("paint");
        Paint();
    }
    platform::step_times::Scope step("present");
    Present();
}

bool CPaintManagerUI::RenderToPng(const std::string& path) {
    if (!surface_) {
        if (initSize_.cx <= 0 || initSize_.cy <= 0) {
            return false;
        }
        SetClientSize(initSize_.cx, initSize_.cy);
    }
    Paint();
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void CPaintManagerUI::SetFocus(CControlUI* control) {
    if (control == focus_) {
        return;
    }
    CControlUI* old = focus_;
    focus_ = control;
    if (old) {
        SendEvent(old, UIEVENT_KILLFOCUS);
        SendNotify(old, L"killfocus");
    }
    if (focus_ && focus_ == control) {
        for (CControlUI* parent = focus_->GetParent(); parent; parent = parent->GetParent()) {
            if (auto* container = dynamic_cast<CContainerUI*>(parent)) {
                container->RevealChild(focus_);
            }
        }
        if (windowActive_) {
            SendEvent(focus_, UIEVENT_SETFOCUS);
        }
        SendNotify(focus_, L"setfocus");
    }
}

// The focused control keeps its place while another window is active, but loses its focused
// state meanwhile: no caret blinks (its timer stops), no focus look shows.
void CPaintManagerUI::SetWindowActive(bool active) {
    if (windowActive_ == active) {
        return;
    }
    windowActive_ = active;
    TellAccess(*this, active ? WindowHint::Activated : WindowHint::Deactivated);
    if (focus_) {
        SendEvent(focus_, active ? UIEVENT_SETFOCUS : UIEVENT_KILLFOCUS);
    }
}

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapseMs) {
    if (!hwnd_ || !control) {
        return false;
    }
    KillTimer(control, id);
    timers_.emplace_back(control, id);
    detail::SetTimer(hwnd_, reinterpret_cast<std::uintptr_t>(control), id, elapseMs,
                     [this, control, id] { SendEvent(control, UIEVENT_TIMER, {}, id); });
    return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id) {
    auto entry = std::make_pair(control, id);
    if (std::erase(timers_, entry) == 0) {
        return false;
    }
    detail::KillTimer(hwnd_, reinterpret_cast<std::uintptr_t>(control), id);
    return true;
}

void CPaintManagerUI::SetPopup(CControlUI* owner, CControlUI* popup) {
    popupOwner_ = popup ? owner : nullptr;
    popup_ = popup;
    Invalidate();
}

void CPaintManagerUI::ClosePopup() {
    if (!popup_) {
        return;
    }
    CControlUI* owner = popupOwner_;
    if (IsInside(hot_, popup_) || (hot_ && owner && hot_->GetParent() == owner)) {
        hot_ = nullptr;
    }
    popup_ = nullptr;
    popupOwner_ = nullptr;
    Invalidate();
    if (owner) {
        owner->OnPopupDismissed();
    }
}

void CPaintManagerUI::DropInput(CControlUI* control) {
    toolTip_.Forget(control);
    if (hot_ == control) {
        hot_ = nullptr;
    }
    if (captured_ == control) {
        captured_ = nullptr;
    }
    if (popupOwner_ == control) {
        ClosePopup();
    }
    if (focus_ == control) {
        focus_ = nullptr;
    }
}

void CPaintManagerUI::ReapObjects(CControlUI* control) {
    toolTip_.Forget(control);
    if (popup_ == control || popupOwner_ == control) {
        popup_ = nullptr;
        popupOwner_ = nullptr;
    }
    if (hot_ == control) {
        hot_ = nullptr;
    }
    if (captured_ == control) {
        captured_ = nullptr;
    }
    if (focus_ == control) {
        focus_ = nullptr;
    }
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first == control) {
            detail::KillTimer(hwnd_, reinterpret_cast<std::uintptr_t>(control), it->second);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

bool CPaintManagerUI::SendKey(CControlUI* control, UIEventType type, WPARAM vk, LPARAM keys) {
    if (!control || !control->IsVisible() || !IsEnabledInTree(control)) {
        return false;
    }
    return SendEvent(control, type, lastMouse_, vk, 0, keys);
}

// The innermost thing takes a key first: an open drop-down, then the focused control, then
// the window's own keys (Tab, Enter for the default button); what none of them wants goes
// back to the window (Escape, Alt+F4).
bool CPaintManagerUI::KeyDown(WPARAM vk, LPARAM keys) {
    toolTip_.Dismiss();
    if (vk == VK_MENU) {
        SetShowAccessKeys(true);
        return false;
    }
    bool modified = (keys & (KF_ALTDOWN | KF_CTRLDOWN)) != 0;
    if (popup_) {
        if (SendKey(popupOwner_, UIEVENT_KEYDOWN, vk, keys)) {
            return true;
        }
        ClosePopup();
    }
    if (vk == VK_TAB || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN) {
        SetFocusVisible(true);
    }
    if (SendKey(focus_, UIEVENT_KEYDOWN, vk, keys)) {
        return true;
    }
    if (vk == VK_TAB && !modified) {
        if (!root_) {
            return false;
        }
        bool backwards = (keys & KF_SHIFTDOWN) != 0;
        if (CControlUI* next = NextTabStop(root_.get(), focus_, backwards)) {
            SetFocus(next);
        }
        return true;
    }
    if (vk == VK_RETURN && !modified && root_) {
        CControlUI* button = DefaultButton(root_.get());
        if (button && (keys & KF_REPEAT) == 0 && button->Activate()) {
            return true;
        }
    }
    return WindowKey(vk, keys);
}

// A held key repeats: the repeats are taken but press nothing, so one press never answers a
// question and then the one it opened.
bool CPaintManagerUI::WindowKey(WPARAM vk, LPARAM keys) {
    if (!root_ || (keys & KF_CTRLDOWN) != 0) {
        return false;
    }
    const bool repeat = (keys & KF_REPEAT) != 0;
    const bool alt = (keys & KF_ALTDOWN) != 0;
    if (alt && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) {
        CControlUI* target = AccessKeyTarget(root_.get(), static_cast<wchar_t>(vk));
        if (!target) {
            return false;
        }
        if (!repeat) {
            SetFocusVisible(true);
            if (target->WantsFocus()) {
                SetFocus(target);
            }
            target->Activate();
        }
        return true;
    }
    if (vk == VK_ESCAPE && !alt) {
        CControlUI* cancel = CancelButton(root_.get());
        if (!cancel) {
            return false;
        }
        if (!repeat) {
            cancel->Activate();
        }
        return true;
    }
    return false;
}

void CPaintManagerUI::SetShowAccessKeys(bool show) {
    if (showAccessKeys_ != show) {
        showAccessKeys_ = show;
        Invalidate();
    }
}

void CPaintManagerUI::SetFocusVisible(bool visible) {
    if (focusVisible_ != visible) {
        focusVisible_ = visible;
        if (focus_) {
            focus_->Invalidate();
        }
    }
}

bool CPaintManagerUI::SendEvent(CControlUI* control, UIEventType type, POINT pt, WPARAM wParam,
                                wchar_t ch, LPARAM keys) {
    TEventUI event;
    event.Type = type;
    event.pSender = control;
    event.ptMouse = pt;
    event.wParam = wParam;
    event.chKey = ch;
    event.wKeyState = keys;
    control->DoEvent(event);
    return event.handled;
}

void CPaintManagerUI::SetHot(CControlUI* control, POINT pt) {
    if (control == hot_) {
        return;
    }
    CControlUI* old = hot_;
    hot_ = control;
    if (old) {
        SendEvent(old, UIEVENT_MOUSELEAVE, pt);
    }
    if (hot_ && hot_ == control) {
        SendEvent(hot_, UIEVENT_MOUSEENTER, pt);
    }
}

void CPaintManagerUI::MouseMove(POINT pt) {
    lastMouse_ = pt;
    CControlUI* target = FindControl(pt);
    if (target && !IsEnabledInTree(target)) {
        target = nullptr;
    }
    // While a button is held, only the control it went down on is hot.
    SetHot(captured_ ? (target == captured_ ? captured_ : nullptr) : target, pt);
    CControlUI* under = captured_ ? captured_ : target;
    toolTip_.PointerAt(under, pt);
    if (CWindowWnd* window = FromHandle(hwnd_)) {
        window->SetPointerShape(under ? under->GetPointer() : UIPointer::Arrow);
    }
    if (captured_) {
        SendEvent(captured_, UIEVENT_MOUSEMOVE, pt);
    }
}

bool CPaintManagerUI::MouseDown(POINT pt, LPARAM keys, bool doubleClick) {
    lastMouse_ = pt;
    toolTip_.Dismiss();
    SetFocusVisible(false);
    LayoutIfNeeded();
    if (popup_ && !popup_->GetPos().Contains(pt)) {
        CControlUI* owner = popupOwner_;
        ClosePopup();
        // A click on the combo that owned the list only closes it.
        if (owner && owner->GetPos().Contains(pt)) {
            return true;
        }
    }
    CControlUI* target = FindControl(pt);
    if (!target || !IsEnabledInTree(target)) {
        return false;
    }
    if (target->WantsFocus()) {
        SetFocus(target);
    }
    captured_ = target;
    SetHot(target, pt);
    SendEvent(target, doubleClick ? UIEVENT_DBLCLICK : UIEVENT_BUTTONDOWN, pt, 0, 0, keys);
    return true;
}

bool CPaintManagerUI::MouseUp(POINT pt) {
    lastMouse_ = pt;
    CControlUI* target = captured_;
    captured_ = nullptr;
    if (!target) {
        return false;
    }
    SendEvent(target, UIEVENT_BUTTONUP, pt);
    return true;
}

bool CPaintManagerUI::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
        case WM_PAINT:
            UpdateNow();
            return true;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) {
                SetClientSize(LowWord(lParam), HighWord(lParam));
            }
            return false;
        case WM_MOUSEMOVE:
            MouseMove(pt);
            return false;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return MouseDown(pt, static_cast<LPARAM>(wParam), message == WM_LBUTTONDBLCLK);
        case WM_LBUTTONUP:
            return MouseUp(pt);
        case WM_MOUSELEAVE:
            toolTip_.PointerAt(nullptr, lastMouse_);
            if (!captured_) {
                SetHot(nullptr, lastMouse_);
            }
            return false;
        case WM_MOUSEWHEEL: {
            toolTip_.Dismiss();
            CControlUI* target = FindControl(pt);
            if (target && IsEnabledInTree(target)) {
                SendEvent(target, UIEVENT_SCROLLWHEEL, pt, wParam);
                return true;
            }
            return false;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            return KeyDown(wParam, lParam);
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (wParam == VK_MENU) {
                SetShowAccessKeys(false);
            }
            return SendKey(popup_ ? popupOwner_ : focus_, UIEVENT_KEYUP, wParam, lParam);
        case WM_CHAR:
            if (focus_ && IsEnabledInTree(focus_)) {
                return SendEvent(focus_, UIEVENT_CHAR, lastMouse_, wParam,
                                 static_cast<wchar_t>(wParam));
            }
            return false;
        case WM_KILLFOCUS:
            toolTip_.Dismiss();
            SetShowAccessKeys(false);
            ClosePopup();
            SetWindowActive(false);
            return false;
        case WM_SETFOCUS:
            SetWindowActive(true);
            return false;
        default:
            return false;
    }
}

}  // namespace DuiLib
