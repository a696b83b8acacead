#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/base/UIDefs.h"
#include "toolkit/system/ConnectionPresent.h"
#include "toolkit/system/FramePrefault.h"

struct SDL_Window;
typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib {

// What draws a window (the paint manager), as the window sees it: told when the window's
// content was exposed, asked by the message loop whether a paint is due.
class IWindowPainter {
public:
    virtual void Invalidate() = 0;
    // Whether a paint is due, clearing the request.
    virtual bool TakePaintPending() = 0;

protected:
    ~IWindowPainter() = default;
};

// A top-level window: one borderless SDL window whose messages arrive, Win32 style, at
// HandleMessage on the thread that created it. Messages reach it in this order: posted and
// input messages as they came, then WM_PAINT when something was invalidated, then WM_TIMER.
class CWindowWnd {
public:
    CWindowWnd();
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    // Safe from any thread (workers post to the window through it).
    HWND GetHWND() const { return hwnd_.load(); }
    operator HWND() const { return hwnd_.load(); }

    // Creates the window and sends WM_CREATE before returning; null when the window could not
    // be made (or WM_CREATE answered -1). Position in screen coordinates, size of the client
    // area. The caption and frame bits of the style are not drawn by anyone: every window
    // is borderless and paints its own. The window appears at ShowWindow or ShowModal (also
    // with WS_VISIBLE), so it is never seen at its creation place before being centred.
    HWND Create(HWND parent, std::wstring_view name, DWORD style, DWORD exStyle, int x = 0,
                int y = 0, int cx = 0, int cy = 0);
    HWND Create(HWND parent, std::wstring_view name, DWORD style, DWORD exStyle, const RECT& rc);

    void ShowWindow(bool show = true, bool takeFocus = true);
    // Shows the window and runs a nested message loop until it is destroyed; its owner takes
    // no input meanwhile. Returns the code given to Close.
    UINT ShowModal();
    // Asks the window to close (WM_CLOSE with the code as wParam); by default it is destroyed.
    void Close(UINT code = IDOK);
    // Centres the window on its owner, or on the work area of its screen without one.
    void CenterWindow();
    // The icon is the picture "icon<id>.png" of the resource path ("icon.png" when that is
    // missing); no picture, no icon.
    void SetIcon(UINT resourceId);
    void SetWindowText(std::wstring_view title);
    std::wstring GetWindowText() const;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Safe from any thread.
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    bool SetTimer(UINT id, UINT elapseMs);
    bool KillTimer(UINT id);

    // Screen coordinates of the whole window (here equal to the client area).
    RECT GetWindowRect() const;
    // Client coordinates: (0, 0, width, height).
    RECT GetClientRect() const;
    POINT ScreenToClient(POINT pt) const;
    POINT ClientToScreen(POINT pt) const;
    void MoveWindow(int x, int y, int cx, int cy);
    // A resize alone (SWP_NOMOVE) of a shown window keeps it inside the screen's work area:
    // moved back, and no larger than the work area.
    void SetWindowPos(int x, int y, int cx, int cy, UINT flags);
    void ResizeClient(int cx, int cy);
    // The pointer shape shown over the window.
    void SetPointerShape(UIPointer shape);
    bool IsIconic() const;
    bool IsZoomed() const;
    bool IsWindowVisible() const;
    bool IsWindowEnabled() const { return enabled_; }
    void EnableWindow(bool enable);
    void SetForegroundWindow();
    // The window's region: a rounded rectangle from (0, 0) to (right, bottom) with the given
    // corner ellipse; pixels outside it are not shown. A zero corner removes the region.
    void SetWindowRoundRgn(int right, int bottom, int cornerWidth, int cornerHeight);
    SIZE GetRoundRgnCorner() const { return regionCorner_; }
    // The work area (screen coordinates) of the screen the window is on.
    RECT GetMonitorWorkArea() const;
    // The whole of that screen (screen coordinates).
    RECT GetMonitorRect() const;
    HWND GetOwner() const { return owner_; }
    // Whether ShowModal runs (or ran) this window.
    bool IsModal() const { return modal_; }
    DWORD GetStyle() const { return style_; }

    virtual const wchar_t* GetWindowClassName() const = 0;
    virtual UINT GetClassStyle() const { return 0; }
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The last call a window gets, after it was destroyed; it may delete the object.
    virtual void OnFinalMessage(HWND hwnd);

    // Default processing: WM_CLOSE destroys the window, WM_SYSCOMMAND minimises, maximises,
    // restores or closes, WM_SYSKEYDOWN Alt+F4 closes, WM_NCHITTEST answers HTCLIENT.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    void DestroyWindow();

    // For the toolkit: shows a painted ARGB32 surface in the window.
    void PresentSurface(cairo_surface_t* surface);
    // What draws this window (set by CPaintManagerUI::Init), or null.
    void SetPainter(IWindowPainter* painter) { painter_ = painter; }
    IWindowPainter* GetPainter() const { return painter_; }
    SDL_Window* GetSDLWindow() const { return window_; }
    // For the message loop: deliver one message (and the final message after WM_NCDESTROY).
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Maximize();
    void KeepInWorkArea(const RECT& work, int cx, int cy);
    void Restore();
    // Moves the window to (x, y) in display pixels.
    void Place(int x, int y);

    std::atomic<HWND> hwnd_{nullptr};
    IWindowPainter* painter_ = nullptr;
    RECT restoreRect_;
    bool zoomed_ = false;
    HWND owner_ = nullptr;
    SDL_Window* window_ = nullptr;
    DWORD style_ = 0;
    bool enabled_ = true;
    bool destroying_ = false;
    bool modal_ = false;
    SIZE regionCorner_;
    // Where a window not on the screen was last placed (display pixels), while it is not:
    // SDL learns of the move only when the display tells it.
    std::optional<POINT> unmappedPlace_;
    // The pointer shape asked for before the first frame, shown with that frame: making a
    // shape loads the pointer theme, which the first frame need not wait for.
    std::optional<UIPointer> pointerBeforeFirstFrame_;
    bool framePresented_ = false;
    // Frames go over the display connection where it can take them, else through SDL's
    // frame buffer, whose pages are written ahead on a thread of their own.
    detail::ConnectionPresent connection_;
    // Joined before the frame buffer is used or may go (present, destroy).
    detail::FramePrefault framePrefault_;
};

// Safe from any thread: false when the window does not exist (any more).
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Ends MessageLoop (and any modal loop on the way) with the code.
void PostQuitMessage(int code);
// The window object of a handle on its own thread; null when it is gone.
CWindowWnd* FromHandle(HWND hwnd);
bool IsWindow(HWND hwnd);
// The work area of the primary screen.
RECT GetPrimaryWorkArea();

}  // namespace DuiLib
