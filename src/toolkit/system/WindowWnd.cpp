/*
 * Puts a window behind an HWND: a hidden, borderless SDL window registered with the message queue,
 * whose geometry calls take layout units and convert them to display pixels. Create registers the
 * window and sets owner links before sending WM_CREATE, ShowModal runs its own fetch-and-dispatch
 * loop until the window is gone, and DestroyWindow tears down in a fixed order that ends with
 * OnFinalMessage. Frames go out through the connection when it takes them, else through SDL's
 * window surface. While a hidden window is moved directly on X11, its place is kept in
 * unmappedPlace_ because SDL does not report it yet.
 */
#include "toolkit/system/WindowWnd.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "platform/StepTimes.h"
#include "toolkit/base/Diagnostics.h"
#include "toolkit/base/UiScale.h"
#include "toolkit/base/Utf.h"
#include "toolkit/render/SkinDesc.h"
#include "toolkit/system/MessageQueue.h"
#include "toolkit/system/PresentSurface.h"
#include "toolkit/system/WindowHints.h"
#include "toolkit/system/WindowShape.h"

namespace DuiLib {

namespace {

// SDL asks this for each press, and the window's own WM_NCHITTEST decides, given the screen point
// in layout units. Only HTCAPTION with the primary button still down starts a window-manager drag;
// a disabled window, such as the owner of a running modal, never drags.
SDL_HitTestResult HitTest(SDL_Window* sdlWindow, const SDL_Point* area, void* data) {
    auto* window = static_cast<CWindowWnd*>(data);
    if (!window->GetHWND() || !window->IsWindowEnabled()) {
        return SDL_HITTEST_NORMAL;
    }
    POINT screen = window->ClientToScreen({FromDisplay(area->x), FromDisplay(area->y)});
    LRESULT hit = window->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (hit != HTCAPTION || !detail::IsPrimaryButtonDown(sdlWindow)) {
        return SDL_HITTEST_NORMAL;
    }
    return SDL_HITTEST_DRAGGABLE;
}

// Display pixels to layout units.
RECT FromSdl(const SDL_Rect& r) {
    // Right and bottom are the converted far edges, not a converted width and height.
    return {FromDisplay(r.x), FromDisplay(r.y), FromDisplay(r.x + r.w), FromDisplay(r.y + r.h)};
}

RECT DisplayWorkArea(int display) {
    // Before video starts the area is 1024 by 768 display pixels; a display index below 0 is taken
    // as display 0.
    SDL_Rect usable{0, 0, 1024, 768};
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_GetDisplayUsableBounds(std::max(display, 0), &usable);
    }
    return FromSdl(usable);
}

}  // namespace

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() {
    // The prefault was started over this window's frame-buffer pixels, so it is finished before
    // the window holding them is destroyed.
    framePrefault_.Finish();
    if (HWND self = hwnd_.load()) {
        detail::UnregisterWindow(self);
    }
    if (window_) {
        SDL_DestroyWindow(window_);
    }
}

HWND CWindowWnd::Create(HWND parent, std::wstring_view name, DWORD style, DWORD exStyle,
                        const RECT& rc) {
    return Create(parent, name, style, exStyle, rc.left, rc.top, rc.Width(), rc.Height());
}

HWND CWindowWnd::Create(HWND parent, std::wstring_view name, DWORD style, DWORD exStyle, int x,
                        int y, int cx, int cy) {
    // A second Create returns the handle already made.
    if (HWND existing = hwnd_.load()) {
        return existing;
    }
    {
        platform::step_times::Scope step("window system");
        if (!detail::EnsureVideo()) {
            return nullptr;
        }
        Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
        window_ = SDL_CreateWindow(Narrow(name).c_str(), ToDisplay(x), ToDisplay(y),
                                   std::max(ToDisplay(cx), 1), std::max(ToDisplay(cy), 1), flags);
        if (window_) {
            connection_ = detail::ConnectionPresent(window_);
            if (!connection_.Usable()) {
                // With no usable connection, frames go through SDL's frame buffer, so the prefault
                // starts on its pixels now, ahead of the first present.
                std::size_t bytes = 0;
                void* pixels = detail::FrameBufferOf(window_, &bytes);
                framePrefault_.Start(pixels, bytes);
            }
        }
    }
    if (!window_) {
        ReportDiagnostic(std::string("cannot create a window: ") + SDL_GetError());
        return nullptr;
    }
    (void)exStyle;
    SDL_SetWindowData(window_, "dui", this);
    style_ = style;
    owner_ = parent;
    enabled_ = (style & WS_DISABLED) == 0;
    // The window is registered before WM_CREATE so its handlers can already look it up by handle
    // and post to it.
    hwnd_ = detail::RegisterWindow(this);
    // An owned window is tied to its owner and given the dialog type before it is ever mapped.
    if (CWindowWnd* owner = FromHandle(parent)) {
        SDL_SetWindowModalFor(window_, owner->window_);
        detail::MarkDialog(window_);
    }
    // Fails on the headless drivers, where nothing is dragged anyway.
    SDL_SetWindowHitTest(window_, HitTest, this);
    HWND self = hwnd_.load();
    if (Dispatch(WM_CREATE, 0, 0) == -1) {
        DestroyWindow();
        return nullptr;
    }
    // A WM_CREATE handler may already have destroyed the window; the caller then gets null.
    return IsWindow(self) ? self : nullptr;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (!window_) {
        return;
    }
    if (!show) {
        SDL_HideWindow(window_);
        return;
    }
    bool wasHidden = !IsWindowVisible();
    // This is taken before showing: while the window is hidden, GetWindowRect reports
    // unmappedPlace_, which it ignores once the window is visible.
    RECT placed = GetWindowRect();
    SDL_ShowWindow(window_);
    if (wasHidden) {
        // A window manager places a window as it maps it, whatever was asked before; ask again
        // now that the window is mapped, so centring done while hidden holds.
        SDL_SetWindowPosition(window_, ToDisplay(placed.left), ToDisplay(placed.top));
    }
    unmappedPlace_.reset();
    if (takeFocus) {
        SDL_RaiseWindow(window_);
    }
    if (painter_) {
        // A newly shown window needs a first frame.
        painter_->Invalidate();
    }
}

UINT CWindowWnd::ShowModal() {
    HWND self = hwnd_.load();
    if (!self) {
        return 0;
    }
    modal_ = true;
    HWND ownerHandle = owner_;
    if (CWindowWnd* owner = FromHandle(ownerHandle)) {
        // The owner is disabled for the length of the loop, so its hit test refuses drags;
        // afterwards it is enabled and raised again.
        owner->EnableWindow(false);
    }
    detail::MarkModal(window_, IsWindowVisible());
    ShowWindow(true, true);
    detail::Message message;
    // The loop ends when the window is no longer registered, which DestroyWindow brings about, for
    // example through WM_CLOSE.
    while (IsWindow(self)) {
        if (detail::Next(message, true) == detail::Fetch::Quit) {
            // The quit message belongs to the outer loop: hand it back and leave.
            detail::PostQuit(static_cast<int>(message.wParam));
            break;
        }
        detail::DispatchMessage(message);
    }
    // The owner is looked up again by its handle, because it may have gone while the modal ran.
    if (CWindowWnd* owner = FromHandle(ownerHandle)) {
        owner->EnableWindow(true);
        owner->SetForegroundWindow();
    }
    // The code stored from WM_CLOSE's wParam; for example Close(2) yields 2.
    return detail::TakeCloseCode(self);
}

void CWindowWnd::Close(UINT code) {
    // Posting means the window closes on a later turn of the loop; the code travels in wParam to
    // DefWindowProc.
    PostMessage(WM_CLOSE, code, 0);
}

void CWindowWnd::CenterWindow() {
    if (!window_) {
        return;
    }
    RECT self = GetWindowRect();
    RECT work = GetMonitorWorkArea();
    RECT around = work;
    // A minimised owner's rectangle is not used; the work area is used instead.
    if (CWindowWnd* owner = FromHandle(owner_); owner && !owner->IsIconic()) {
        around = owner->GetWindowRect();
    }
    // Example: a work area of 0,0–1920,1040 and a 400 by 300 window with no owner give x = 760 and
    // y = 370. Centred on an owner near the right edge, x is then pulled back to at most 1920 −
    // 400 = 1520.
    int x = around.left + (around.Width() - self.Width()) / 2;
    int y = around.top + (around.Height() - self.Height()) / 2;
    // Keep it on the screen.
    x = std::max(work.left, std::min(x, work.right - self.Width()));
    y = std::max(work.top, std::min(y, work.bottom - self.Height()));
    // Place takes display pixels.
    Place(ToDisplay(x), ToDisplay(y));
}

void CWindowWnd::Place(int x, int y) {
    // While the window is hidden on X11, the move is sent directly and the point is remembered in
    // display pixels, since SDL's position does not reflect it yet.
    if (!IsWindowVisible() && detail::MoveUnmappedWindow(window_, x, y)) {
        unmappedPlace_ = POINT{x, y};
        return;
    }
    // A move through SDL replaces any remembered point.
    unmappedPlace_.reset();
    SDL_SetWindowPosition(window_, x, y);
}

void CWindowWnd::SetIcon(UINT resourceId) {
    if (!window_) {
        return;
    }
    std::wstring folder = GetResourceFolder();
    // The icon for this id is tried first, then the general icon.png. Only the first one that
    // exists in the resource folder is loaded, and a failed load ends the search.
    for (std::wstring name :
         {L"icon" + std::to_wstring(resourceId) + L".png", std::wstring(L"icon.png")}) {
        std::error_code error;
        if (!std::filesystem::exists(Narrow(folder + name), error)) {
            continue;
        }
        PicturePtr picture = LoadPicture(name);
        if (!picture) {
            return;
        }
        SDL_Surface* icon = detail::WrapCairoSurface(picture->Surface());
        if (icon) {
            SDL_SetWindowIcon(window_, icon);
            // Freed while the picture still holds the pixels the wrapper points at.
            SDL_FreeSurface(icon);
        }
        return;
    }
}

void CWindowWnd::SetWindowText(std::wstring_view title) {
    if (window_) {
        SDL_SetWindowTitle(window_, Narrow(title).c_str());
    }
}

std::wstring CWindowWnd::GetWindowText() const {
    return window_ ? Widen(SDL_GetWindowTitle(window_)) : std::wstring();
}

LRESULT CWindowWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled at once through HandleMessage; the result is 0 once the window is destroyed.
    return hwnd_ ? Dispatch(message, wParam, lParam) : 0;
}

bool CWindowWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Queued for a later turn of the loop.
    return detail::Post(hwnd_.load(), message, wParam, lParam);
}

bool CWindowWnd::SetTimer(UINT id, UINT elapseMs) {
    if (!hwnd_) {
        return false;
    }
    // Owner 0 makes this the window's own timer, reported as WM_TIMER.
    detail::SetTimer(hwnd_.load(), 0, id, elapseMs, {});
    return true;
}

bool CWindowWnd::KillTimer(UINT id) {
    HWND self = hwnd_.load();
    return self && detail::KillTimer(self, 0, id);
}

RECT CWindowWnd::GetWindowRect() const {
    if (!window_) {
        return {};
    }
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    // Once on the screen by any way (a minimised window restored), SDL knows where it is.
    if (unmappedPlace_ && !IsWindowVisible()) {
        x = unmappedPlace_->x;
        y = unmappedPlace_->y;
    }
    SDL_GetWindowSize(window_, &w, &h);
    return FromSdl({x, y, w, h});
}

RECT CWindowWnd::GetClientRect() const {
    if (!window_) {
        return {};
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {0, 0, FromDisplay(w), FromDisplay(h)};
}

POINT CWindowWnd::ScreenToClient(POINT pt) const {
    // Client and window origins are taken as the same point, since the window is borderless.
    RECT rc = GetWindowRect();
    return {pt.x - rc.left, pt.y - rc.top};
}

POINT CWindowWnd::ClientToScreen(POINT pt) const {
    RECT rc = GetWindowRect();
    return {pt.x + rc.left, pt.y + rc.top};
}

void CWindowWnd::MoveWindow(int x, int y, int cx, int cy) {
    SetWindowPos(x, y, cx, cy, 0);
}

void CWindowWnd::SetWindowPos(int x, int y, int cx, int cy, UINT flags) {
    if (!window_) {
        return;
    }
    if (!(flags & SWP_NOMOVE)) {
        Place(ToDisplay(x), ToDisplay(y));
    }
    if (!(flags & SWP_NOSIZE)) {
        // Only a resize on its own, of a visible window that is not maximised, is kept on the
        // screen; a maximise sets its own position and size.
        const bool keepInside = (flags & SWP_NOMOVE) && !zoomed_ && IsWindowVisible();
        const RECT work = keepInside ? GetMonitorWorkArea() : RECT{};
        if (keepInside) {
            // A window that grows past the screen would show part of itself nowhere: it gets
            // no larger than the work area, and its layout fits what it got.
            cx = std::min(cx, std::max(work.Width(), 1));
            cy = std::min(cy, std::max(work.Height(), 1));
        }
        // Never below 1 display pixel on either side.
        SDL_SetWindowSize(window_, std::max(ToDisplay(cx), 1), std::max(ToDisplay(cy), 1));
        // Example: in a work area 1040 high, a request for 1200 becomes 1040, and the window is
        // then moved up inside the area.
        if (keepInside) {
            KeepInWorkArea(work, cx, cy);
        }
        // Offscreen and dummy drivers report no size event: tell the window ourselves.
        PostMessage(WM_SIZE, zoomed_ ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    MAKELPARAM(std::max(cx, 1), std::max(cy, 1)));
    }
}

// A window that grew past the screen's usable area (a panel unfolding at the bottom) moves
// back inside it.
void CWindowWnd::KeepInWorkArea(const RECT& work, int cx, int cy) {
    RECT rc = GetWindowRect();
    // Example: a work area 0–1040 high, with the window's top at 900 and a height of 300, gives y
    // = max(0, min(900, 740)) = 740.
    int x = std::max(work.left, std::min(rc.left, work.right - cx));
    int y = std::max(work.top, std::min(rc.top, work.bottom - cy));
    // The window moves only when it actually sticks out.
    if (x != rc.left || y != rc.top) {
        Place(ToDisplay(x), ToDisplay(y));
    }
}

void CWindowWnd::SetPointerShape(UIPointer shape) {
    // Before the first frame the shape is only remembered, with the latest request winning;
    // PresentSurface applies it.
    if (!framePresented_) {
        pointerBeforeFirstFrame_ = shape;
        return;
    }
    detail::ShowPointer(shape);
}

void CWindowWnd::ResizeClient(int cx, int cy) {
    RECT rc = GetClientRect();
    // A negative size keeps that side as it is.
    SetWindowPos(0, 0, cx < 0 ? rc.right : cx, cy < 0 ? rc.bottom : cy, SWP_NOMOVE);
}

bool CWindowWnd::IsIconic() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

bool CWindowWnd::IsZoomed() const {
    // The toolkit's own maximised state, set by Maximize and cleared by Restore.
    return zoomed_;
}

bool CWindowWnd::IsWindowVisible() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0;
}

void CWindowWnd::EnableWindow(bool enable) {
    // Only a flag; HitTest reads it to refuse drags.
    enabled_ = enable;
}

void CWindowWnd::SetForegroundWindow() {
    if (window_) {
        SDL_RaiseWindow(window_);
    }
}

void CWindowWnd::SetWindowRoundRgn(int right, int bottom, int cornerWidth, int cornerHeight) {
    // Negative corners count as 0, which clears the shape; a repaint is then requested so the
    // painted corners follow.
    regionCorner_ = {std::max(cornerWidth, 0), std::max(cornerHeight, 0)};
    if (window_) {
        detail::ApplyRoundShape(window_, ToDisplay(right), ToDisplay(bottom),
                                ToDisplay(regionCorner_.cx), ToDisplay(regionCorner_.cy));
    }
    if (painter_) {
        painter_->Invalidate();
    }
}

RECT CWindowWnd::GetMonitorWorkArea() const {
    return DisplayWorkArea(window_ ? SDL_GetWindowDisplayIndex(window_) : 0);
}

RECT CWindowWnd::GetMonitorRect() const {
    SDL_Rect bounds{0, 0, 1024, 768};
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_GetDisplayBounds(std::max(window_ ? SDL_GetWindowDisplayIndex(window_) : 0, 0),
                             &bounds);
    }
    return FromSdl(bounds);
}

void CWindowWnd::Maximize() {
    if (zoomed_ || !window_) {
        return;
    }
    RECT monitor = GetMonitorRect();
    RECT work = GetMonitorWorkArea();
    MINMAXINFO info{};
    // Example: a monitor of 0,0–1920,1080 and a work area of 0,0–1920,1040 give position 0,0
    // relative to the monitor and a size of 1920 by 1040, unless the WM_GETMINMAXINFO handler
    // changes them.
    info.ptMaxPosition = {work.left - monitor.left, work.top - monitor.top};
    info.ptMaxSize = {work.Width(), work.Height()};
    SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The rectangle is taken before zoomed_ is set, and zoomed_ is set before the move so the
    // WM_SIZE it posts says SIZE_MAXIMIZED.
    restoreRect_ = GetWindowRect();
    zoomed_ = true;
    SetWindowPos(monitor.left + info.ptMaxPosition.x, monitor.top + info.ptMaxPosition.y,
                 info.ptMaxSize.x, info.ptMaxSize.y, 0);
}

void CWindowWnd::Restore() {
    // A minimised window is brought back by SDL, and zoomed_ is left as it was.
    if (IsIconic()) {
        SDL_RestoreWindow(window_);
        return;
    }
    if (zoomed_) {
        // Cleared first so the WM_SIZE posted by SetWindowPos says SIZE_RESTORED.
        zoomed_ = false;
        SetWindowPos(restoreRect_.left, restoreRect_.top, restoreRect_.Width(),
                     restoreRect_.Height(), 0);
    }
}

LRESULT CWindowWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(message, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

LRESULT CWindowWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            detail::SetCloseCode(hwnd_.load(), static_cast<UINT>(wParam));
            DestroyWindow();
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are ignored.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessage(WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    if (window_) {
                        SDL_MinimizeWindow(window_);
                    }
                    break;
                case SC_MAXIMIZE:
                    Maximize();
                    break;
                case SC_RESTORE:
                    Restore();
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 becomes SC_CLOSE, and so WM_CLOSE with code 0.
            if (wParam == VK_F4 && (lParam & KF_ALTDOWN)) {
                SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_NCHITTEST:
            // Every point counts as client by default, so there is no drag unless a handler
            // answers HTCAPTION.
            return HTCLIENT;
        default:
            return 0;
    }
}

void CWindowWnd::DestroyWindow() {
    if (!hwnd_ || destroying_) {
        return;
    }
    // Stops a WM_DESTROY handler from destroying the window a second time.
    destroying_ = true;
    HWND self = hwnd_.load();
    // WM_DESTROY still sees the window registered and its SDL window alive.
    Dispatch(WM_DESTROY, 0, 0);
    // Unregistering drops the window's queued messages and timers.
    detail::UnregisterWindow(self);
    framePrefault_.Finish();
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    // WM_NCDESTROY comes after the SDL window is gone. hwnd_ is cleared only after it, so the
    // handlers of both messages still see the handle.
    Dispatch(WM_NCDESTROY, 0, 0);
    hwnd_ = nullptr;
    destroying_ = false;
    // Last: the window may delete itself here.
    OnFinalMessage(self);
}

void CWindowWnd::PresentSurface(cairo_surface_t* surface) {
    framePrefault_.Finish();
    if (window_ && surface) {
        // The connection gets the frame first; SDL's window surface takes it when the connection
        // does not.
        if (!connection_.Send(surface)) {
            detail::PresentSurface(window_, surface);
        }
        framePresented_ = true;
        // A shape asked for before the first frame is shown now, once, and then forgotten.
        if (pointerBeforeFirstFrame_) {
            detail::ShowPointer(*std::exchange(pointerBeforeFirstFrame_, std::nullopt));
        }
    }
}

LRESULT CWindowWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    // Every sent message goes through here to HandleMessage.
    return HandleMessage(message, wParam, lParam);
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return detail::Post(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int code) {
    detail::PostQuit(code);
}

CWindowWnd* FromHandle(HWND hwnd) {
    // A null handle maps to no window without asking the registry.
    return hwnd ? detail::Lookup(hwnd) : nullptr;
}

bool IsWindow(HWND hwnd) {
    return FromHandle(hwnd) != nullptr;
}

RECT GetPrimaryWorkArea() {
    // Display 0 is taken as the primary display.
    return DisplayWorkArea(0);
}

}  // namespace DuiLib
