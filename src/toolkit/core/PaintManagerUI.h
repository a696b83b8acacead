#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/base/UIDefs.h"
#include "toolkit/core/ControlUI.h"
#include "toolkit/core/ToolTipTracker.h"
#include "toolkit/render/SkinDesc.h"
#include "toolkit/system/WindowWnd.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib {

// A notification from a control: "windowinit", "click", "selectchanged", "itemselect",
// "dropdown", "textchanged", "return", "setfocus", "killfocus", "timer".
struct tagTNotifyUI {
    std::wstring sType;
    CControlUI* pSender = nullptr;
    POINT ptMouse;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
using TNotifyUI = tagTNotifyUI;

class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI& msg) = 0;
};

// One per window: holds the control tree built from the layout, turns window messages into
// control input and notifications, lays the tree out and paints it into the window's
// ARGB32 surface. Everything here runs on the window's thread, except the static resource
// settings, which start-up makes before any window exists.
class CPaintManagerUI : public IFontTable, public IWindowPainter {
public:
    CPaintManagerUI();
    virtual ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // The process instance is kept for completeness; nothing reads it on this platform.
    static void SetInstance(void* instance);
    static void* GetInstance();
    // The executable's folder, ending in "/".
    static CDuiString GetInstancePath();
    // Layouts and pictures are found relative to this folder; a missing final "/" is added.
    static void SetResourcePath(std::wstring_view path);
    static const CDuiString& GetResourcePath();
    // Runs the messages of every window until the quit message (PostQuitMessage).
    static void MessageLoop();
    // Handles every message already waiting (and due timers), without waiting: for tests
    // and for code that must let the window catch up. False once the quit message was seen.
    static bool PumpMessages();

    void Init(HWND hwnd);
    HWND GetPaintWindow() const { return hwnd_; }
    // The drawing context of the window's surface (text is measured on it).
    cairo_t* GetPaintDC() const override { return dc_; }
    cairo_surface_t* GetPaintSurface() const { return surface_; }

    // Takes the root control; it fills the client area. "windowinit" follows at the first
    // paint.
    bool AttachDialog(std::unique_ptr<CControlUI> root);
    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return root_.get(); }
    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    void SendNotify(CControlUI* sender, std::wstring_view type, WPARAM wParam = 0,
                    LPARAM lParam = 0);

    // Null when absent.
    CControlUI* FindControl(std::wstring_view name) const;
    CControlUI* FindControl(POINT pt) const;

    // The window's message pre-processing: true when the message was consumed, with its
    // result in `result`.
    bool MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // Window settings from the layout's <Window>.
    RECT GetCaptionRect() const { return caption_; }
    void SetCaptionRect(const RECT& caption) { caption_ = caption; }
    SIZE GetRoundCorner() const { return roundCorner_; }
    void SetRoundCorner(int cx, int cy) { roundCorner_ = {cx, cy}; }
    SIZE GetInitSize() const { return initSize_; }
    void SetInitSize(int cx, int cy);
    SIZE GetMinInfo() const { return minInfo_; }
    void SetMinInfo(int cx, int cy) { minInfo_ = {cx, cy}; }
    SIZE GetMaxInfo() const { return maxInfo_; }
    void SetMaxInfo(int cx, int cy) { maxInfo_ = {cx, cy}; }
    void SetBackgroundColor(DWORDCOLOR color) { windowColor_ = color; }
    // The outline drawn around the focused control when it has no focused look of its own.
    void SetFocusColor(DWORDCOLOR color) { focusColor_ = color; }

    // Fonts by the layout's index; an undefined index gives the default font.
    const TFontInfo* GetFont(int index) const override;
    void AddFont(int index, const TFontInfo& font, bool isDefault);
    const TFontInfo& GetDefaultFont() const;
    void AddDefaultAttributeList(std::wstring_view tag, std::wstring_view list);
    std::wstring GetDefaultAttributeList(std::wstring_view tag) const;

    void Invalidate() override;
    void Invalidate(const RECT& rc);
    bool IsPaintPending() const { return paintPending_; }
    // For the message loop: whether a paint is due, clearing the request.
    bool TakePaintPending() override;
    // The client size the tree is laid out for; Init and WM_SIZE set it (tests without a
    // window may set it themselves).
    void SetClientSize(int cx, int cy);
    SIZE GetClientSize() const { return clientSize_; }
    void NeedUpdate() { needLayout_ = true; }
    // Lays out and paints now, before returning, and shows the result.
    void UpdateNow();
    // Lays out and paints the window into a PNG file (works without a display).
    bool RenderToPng(const std::string& path);
    // Lays the tree out for the current client size when something asked for it.
    void LayoutIfNeeded();

    CControlUI* GetFocus() const { return focus_; }
    void SetFocus(CControlUI* control);
    // Whether the focus is shown: after keys that move it, until the next click.
    bool IsFocusVisible() const { return focusVisible_; }
    // Whether the window is the active one (WM_SETFOCUS and WM_KILLFOCUS tell).
    bool IsWindowActive() const { return windowActive_; }
    void SetFocusVisible(bool visible);
    // Whether controls underline their access keys: while Alt is held in the window.
    bool ShowsAccessKeys() const { return showAccessKeys_; }
    // A control's own timers arrive as UIEVENT_TIMER; they do not go through the window's
    // WM_TIMER.
    bool SetTimer(CControlUI* control, UINT id, UINT elapseMs);
    bool KillTimer(CControlUI* control, UINT id);

    // The open drop-down of a combo: painted above the tree, gets the mouse first; a click
    // outside it closes it by calling back its owner.
    void SetPopup(CControlUI* owner, CControlUI* popup);
    CControlUI* GetPopup() const { return popup_; }
    void ClosePopup();

    // The text a control's `tooltip` shows as (the window's language); unset, it shows as it is.
    void SetToolTipTranslator(ToolTipTracker::Translator translate) {
        toolTip_.SetTranslator(std::move(translate));
    }
    // A layout tooltip in the window's language (screen readers name icon-only buttons by it).
    std::wstring TranslateToolTip(const std::wstring& text) const {
        return toolTip_.Translate(text);
    }
    // The tooltip shown now ("" when none) and where (screen, layout units).
    const std::wstring& GetShownToolTip() const { return toolTip_.ShownText(); }
    RECT GetShownToolTipRect() const { return toolTip_.ShownRect(); }

    // Called by a control that goes away, so nothing keeps pointing at it.
    void ReapObjects(CControlUI* control);
    // Called by a control that was hidden: it loses the mouse, the focus and its drop-down.
    void DropInput(CControlUI* control);

private:
    void Paint();
    void PaintFocusOutline();
    void Present();
    void MouseMove(POINT pt);
    bool MouseDown(POINT pt, LPARAM keys, bool doubleClick);
    bool MouseUp(POINT pt);
    void SetHot(CControlUI* control, POINT pt);
    // Whether the control handled the event.
    bool SendEvent(CControlUI* control, UIEventType type, POINT pt = {}, WPARAM wParam = 0,
                   wchar_t ch = 0, LPARAM keys = 0);
    bool SendKey(CControlUI* control, UIEventType type, WPARAM vk, LPARAM keys);
    bool KeyDown(WPARAM vk, LPARAM keys);
    void SetWindowActive(bool active);
    void SetShowAccessKeys(bool show);
    // Alt+letter and Escape, when no control inside took them; true when one was meant.
    bool WindowKey(WPARAM vk, LPARAM keys);

    HWND hwnd_ = nullptr;
    SIZE clientSize_;
    POINT lastMouse_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* dc_ = nullptr;
    std::unique_ptr<CControlUI> root_;
    std::vector<INotifyUI*> notifiers_;
    std::map<int, TFontInfo> fonts_;
    int defaultFont_ = -1;
    std::map<std::wstring, std::wstring, std::less<>> defaultAttributes_;
    RECT caption_;
    SIZE roundCorner_;
    SIZE initSize_;
    SIZE minInfo_;
    SIZE maxInfo_;
    DWORDCOLOR windowColor_ = 0xFFFFFFFF;
    DWORDCOLOR focusColor_ = 0xFF2D7DF6;
    bool needLayout_ = true;
    bool paintPending_ = false;
    bool firstLayout_ = true;
    bool focusVisible_ = false;
    bool windowActive_ = true;
    bool showAccessKeys_ = false;
    CControlUI* hot_ = nullptr;
    CControlUI* captured_ = nullptr;
    CControlUI* focus_ = nullptr;
    CControlUI* popup_ = nullptr;
    CControlUI* popupOwner_ = nullptr;
    std::vector<std::pair<CControlUI*, UINT>> timers_;
    ToolTipTracker toolTip_{*this};
};

}  // namespace DuiLib
