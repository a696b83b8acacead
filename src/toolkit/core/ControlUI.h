#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/base/UIDefs.h"
#include "toolkit/render/RenderEngine.h"
#include "toolkit/render/SkinDesc.h"

typedef struct _cairo cairo_t;

namespace DuiLib {

class CPaintManagerUI;

// State bits the base control keeps from input; looks and behaviour read them.
enum UIState : UINT {
    UISTATE_HOT = 1 << 0,
    UISTATE_PUSHED = 1 << 1,
    UISTATE_FOCUSED = 1 << 2,
    UISTATE_DISABLED = 1 << 3,
    UISTATE_SELECTED = 1 << 4,
    UISTATE_CAPTURED = 1 << 5,
};

enum UIEventType {
    UIEVENT_MOUSEENTER,
    UIEVENT_MOUSELEAVE,
    UIEVENT_MOUSEMOVE,
    UIEVENT_BUTTONDOWN,
    UIEVENT_BUTTONUP,
    UIEVENT_DBLCLICK,
    UIEVENT_SCROLLWHEEL,
    UIEVENT_KEYDOWN,
    UIEVENT_KEYUP,
    UIEVENT_CHAR,
    UIEVENT_SETFOCUS,
    UIEVENT_KILLFOCUS,
    UIEVENT_TIMER,
};

// Input as a control sees it: the point is in client coordinates; for keys wParam is the
// virtual key, for UIEVENT_CHAR chKey is the code point; for timers wParam is the id.
// A key the control has no use for is marked unhandled (the base DoEvent does that), so the
// window can give it its own meaning (Tab, Enter for the default button, Escape).
struct TEventUI {
    UIEventType Type = UIEVENT_MOUSEMOVE;
    class CControlUI* pSender = nullptr;
    POINT ptMouse;
    wchar_t chKey = 0;
    LPARAM wKeyState = 0;  // KF_* modifier bits
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool handled = true;
};

// Which look a control shows; resolved from its state bits.
enum class LookState { Normal, Hot, Pushed, Focused, Disabled, Selected, SelectedHot, Count };

// The look of one state, as the layout gave it. Unset parts fall back to the normal look.
struct StateLook {
    std::optional<DWORDCOLOR> bkColor;
    std::optional<DWORDCOLOR> textColor;
    ImageDesc image;
};

struct TextStyle {
    int font = -1;  // -1: the window's default font
    DWORDCOLOR color = 0xFF000000;
    DWORDCOLOR disabledColor = 0xFFA0A0A0;
    UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    RECT padding;
};

// The base of every control: identity, placement, state bits from input, and one painting
// path (background, state picture, content, border). Setters only invalidate; painting
// happens when the window paints.
class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    virtual std::wstring GetClass() const;
    // The control itself when it answers to the interface name, else null.
    virtual CControlUI* GetInterface(std::wstring_view name);

    const std::wstring& GetName() const { return name_; }
    void SetName(std::wstring name) { name_ = std::move(name); }
    virtual std::wstring GetText() const { return text_; }
    virtual void SetText(std::wstring text);
    const std::wstring& GetUserData() const { return userData_; }
    void SetUserData(std::wstring data) { userData_ = std::move(data); }
    std::uintptr_t GetTag() const { return tag_; }
    void SetTag(std::uintptr_t tag) { tag_ = tag; }
    const std::wstring& GetToolTip() const { return toolTip_; }
    void SetToolTip(std::wstring tip) { toolTip_ = std::move(tip); }

    // Window client coordinates.
    const RECT& GetPos() const { return pos_; }
    // Placement by the program: it sticks through later layouts (a float control keeps the
    // rectangle relative to its parent, a control in the flow keeps the size).
    virtual void SetPos(RECT rc, bool needInvalidate = true);
    // Placement by the parent's layout.
    virtual void Place(const RECT& rc);

    int GetFixedWidth() const { return fixed_.cx; }
    int GetFixedHeight() const { return fixed_.cy; }
    void SetFixedWidth(int cx);
    void SetFixedHeight(int cy);
    int GetMinWidth() const { return minSize_.cx; }
    int GetMinHeight() const { return minSize_.cy; }
    int GetMaxWidth() const { return maxSize_.cx; }
    int GetMaxHeight() const { return maxSize_.cy; }
    const RECT& GetPadding() const { return padding_; }
    void SetPadding(RECT padding);
    bool IsFloat() const { return float_; }
    void SetFloat(bool isFloat);
    // The float rectangle relative to the parent's top-left corner.
    const RECT& GetFloatPos() const { return floatPos_; }

    // Visible when the control's own flag is set and no hidden ancestor hides it.
    bool IsVisible() const { return visible_ && internVisible_; }
    virtual void SetVisible(bool visible = true);
    virtual void SetInternVisible(bool visible = true);
    bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled = true);
    bool IsMouseEnabled() const { return mouseEnabled_; }
    void SetMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
    bool IsFocused() const { return (state_ & UISTATE_FOCUSED) != 0; }
    void SetFocus();
    // Whether a click gives this control the keyboard focus.
    virtual bool WantsFocus() const { return false; }
    // Whether Tab stops here: the layout's `tabstop`, else whether the control takes the focus.
    virtual bool IsTabStop() const { return tabStop_.value_or(WantsFocus()); }
    // The layout's `taborder`: stops with a positive order come first, by order; the rest
    // follow in layout order.
    int GetTabOrder() const { return tabOrder_; }
    // The layout's `default`: Enter presses it when the focused control has no use for Enter,
    // and it has the focus when the window opens.
    bool IsDefault() const { return default_; }
    // The layout's `cancel`: Escape presses it when nothing inside the window took Escape (the
    // answer that changes nothing: "No", a dialog's close button).
    bool IsCancel() const { return cancel_; }
    // The layout's `accesskey` (an upper-case letter or digit, 0 when none): Alt with that key
    // presses the control, or the one its `accessfor` names; its text underlines the letter
    // while Alt is held.
    wchar_t GetAccessKey() const { return accessKey_; }
    const std::wstring& GetAccessFor() const { return accessFor_; }
    // The pointer over the control: the layout's `cursor`, else the control's own (a text
    // cursor over edits, a hand over clickable texts).
    UIPointer GetPointer() const { return pointer_.value_or(DefaultPointer()); }
    virtual UIPointer DefaultPointer() const { return UIPointer::Arrow; }
    // What Enter (or the default-button rule) does to the control; false when nothing.
    virtual bool Activate() { return false; }
    UINT GetState() const { return state_; }
    // Whether the layout gave the control a focused look (picture, colours or a focus border);
    // without one the window draws its focus outline around it.
    bool HasOwnFocusLook() const;
    // What a user sees as the control: its whole box when a colour, picture or border fills
    // it, else its text and placed pictures (a text button in a wide box, aligned to one side).
    RECT GetVisibleBounds() const;
    SIZE GetBorderRound() const { return borderRound_; }

    void SetBkImage(std::wstring_view description);
    const std::wstring& GetBkImage() const { return bkImage_.text; }
    void SetBkColor(DWORDCOLOR color);
    DWORDCOLOR GetBkColor() const { return bkColor_; }
    void SetBorderColor(DWORDCOLOR color);
    void SetBorderSize(int size);
    void SetFont(int index);
    int GetFont() const { return textStyle_.font; }
    void SetTextColor(DWORDCOLOR color);
    void SetTextPadding(RECT padding);

    // One layout attribute; an unknown name gives one line on standard error.
    virtual void SetAttribute(std::wstring_view name, std::wstring_view value);
    // `name="value" name2='value2'` pairs, as <Default> gives them.
    void ApplyAttributeList(std::wstring_view list);

    CPaintManagerUI* GetManager() const { return manager_; }
    CControlUI* GetParent() const { return parent_; }
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent);

    // Asks the window to repaint this control's rectangle.
    void Invalidate();
    // Asks the window to lay this control (and its parent's flow) out again.
    void NeedUpdate();
    void NeedParentUpdate();

    // The topmost visible, mouse-enabled control at a point, or null.
    virtual CControlUI* FindControlAt(POINT pt);
    // The first control with the name in this subtree, depth first, or null.
    virtual CControlUI* FindControlByName(std::wstring_view name);

    virtual void DoPaint(cairo_t* dc, const RECT& paint);
    virtual void DoEvent(TEventUI& event);
    // The paint manager closed this control's drop-down (a click elsewhere, the window lost
    // the focus).
    virtual void OnPopupDismissed() {}

protected:
    // The content between background and border: text, bar, caret...
    virtual void PaintContent(cairo_t* dc);
    // A completed click (released over the control it was pressed on).
    virtual void OnClick() {}
    // Whether the layout gives the attribute to this control's look table.
    bool SetLookAttribute(std::wstring_view name, std::wstring_view value);
    LookState CurrentLook() const;
    const StateLook& Look(LookState state) const { return looks_[static_cast<int>(state)]; }
    DWORDCOLOR CurrentTextColor() const;
    void SetStateBit(UINT bit, bool on);
    void PaintText(cairo_t* dc, const std::wstring& text);
    void Notify(std::wstring_view type, WPARAM wParam = 0, LPARAM lParam = 0);

    std::array<StateLook, static_cast<int>(LookState::Count)> looks_;
    TextStyle textStyle_;

private:
    void PaintBackground(cairo_t* dc);
    void PaintBorder(cairo_t* dc);

    CPaintManagerUI* manager_ = nullptr;
    CControlUI* parent_ = nullptr;
    std::wstring name_;
    std::wstring text_;
    std::wstring userData_;
    std::wstring toolTip_;
    std::uintptr_t tag_ = 0;
    RECT pos_;
    RECT floatPos_;
    RECT padding_;
    SIZE fixed_;
    SIZE minSize_;
    SIZE maxSize_{1 << 20, 1 << 20};
    bool float_ = false;
    bool visible_ = true;
    bool internVisible_ = true;
    bool enabled_ = true;
    bool mouseEnabled_ = true;
    std::optional<bool> tabStop_;
    std::optional<UIPointer> pointer_;
    int tabOrder_ = 0;
    bool default_ = false;
    bool cancel_ = false;
    wchar_t accessKey_ = 0;
    std::wstring accessFor_;
    UINT state_ = 0;
    DWORDCOLOR bkColor_ = 0;
    ImageDesc bkImage_;
    DWORDCOLOR borderColor_ = 0;
    DWORDCOLOR focusBorderColor_ = 0;
    int borderSize_ = 0;
    SIZE borderRound_;
};

}  // namespace DuiLib
