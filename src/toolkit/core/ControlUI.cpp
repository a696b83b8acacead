#include "toolkit/core/ControlUI.h"

#include <cairo.h>

#include <algorithm>
#include <cwctype>

#include "toolkit/base/Diagnostics.h"
#include "toolkit/base/Utf.h"
#include "toolkit/core/AccessHooks.h"
#include "toolkit/core/AttributeList.h"
#include "toolkit/core/AttributeValue.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/render/AccessKeyText.h"
#include "toolkit/render/RenderEngine.h"

namespace DuiLib {

namespace {

struct LookAttribute {
    std::wstring_view name;
    LookState state;
    enum Part { Image, BkColor, TextColor } part;
};

constexpr LookAttribute kLookAttributes[] = {
    {L"normalimage", LookState::Normal, LookAttribute::Image},
    {L"hotimage", LookState::Hot, LookAttribute::Image},
    {L"pushedimage", LookState::Pushed, LookAttribute::Image},
    {L"focusedimage", LookState::Focused, LookAttribute::Image},
    {L"disabledimage", LookState::Disabled, LookAttribute::Image},
    {L"selectedimage", LookState::Selected, LookAttribute::Image},
    {L"selectedhotimage", LookState::SelectedHot, LookAttribute::Image},
    {L"hotbkcolor", LookState::Hot, LookAttribute::BkColor},
    {L"pushedbkcolor", LookState::Pushed, LookAttribute::BkColor},
    {L"disabledbkcolor", LookState::Disabled, LookAttribute::BkColor},
    {L"selectedbkcolor", LookState::Selected, LookAttribute::BkColor},
    {L"hottextcolor", LookState::Hot, LookAttribute::TextColor},
    {L"pushedtextcolor", LookState::Pushed, LookAttribute::TextColor},
    {L"focusedtextcolor", LookState::Focused, LookAttribute::TextColor},
    {L"selectedtextcolor", LookState::Selected, LookAttribute::TextColor},
};

// The states a look falls back through, most specific first; Normal always ends the chain.
std::array<LookState, 3> FallbackChain(LookState state) {
    switch (state) {
        case LookState::SelectedHot:
            return {LookState::SelectedHot, LookState::Selected, LookState::Normal};
        case LookState::Pushed:
            return {LookState::Pushed, LookState::Hot, LookState::Normal};
        default:
            return {state, LookState::Normal, LookState::Normal};
    }
}

UINT ParseAlign(std::wstring_view text, UINT format) {
    format &= ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of(L" ,", at);
        std::wstring_view word = text.substr(at, end == std::wstring_view::npos ? end : end - at);
        if (word == L"center") {
            format |= DT_CENTER;
        } else if (word == L"right") {
            format |= DT_RIGHT;
        } else if (word == L"vcenter") {
            format |= DT_VCENTER;
        } else if (word == L"bottom") {
            format |= DT_BOTTOM;
        }
        at = end == std::wstring_view::npos ? text.size() : end + 1;
    }
    if ((format & (DT_VCENTER | DT_BOTTOM)) == 0 && text.find(L"top") == std::wstring_view::npos) {
        format |= DT_VCENTER;
    }
    return format;
}

}  // namespace

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
    TellAccess(*this, AccessHint::Gone);
    if (manager_) {
        manager_->ReapObjects(this);
    }
}

std::wstring CControlUI::GetClass() const {
    return L"ControlUI";
}

CControlUI* CControlUI::GetInterface(std::wstring_view name) {
    return name == L"Control" ? this : nullptr;
}

void CControlUI::SetText(std::wstring text) {
    if (text_ == text) {
        return;
    }
    text_ = std::move(text);
    Invalidate();
    TellAccess(*this, AccessHint::Text);
}

void CControlUI::SetPos(RECT rc, bool needInvalidate) {
    rc.right = std::max(rc.right, rc.left);
    rc.bottom = std::max(rc.bottom, rc.top);
    if (float_) {
        RECT origin = parent_ ? parent_->GetPos() : RECT{};
        floatPos_ = rc.Offset(-origin.left, -origin.top);
    } else if (fixed_.cx != rc.Width() || fixed_.cy != rc.Height()) {
        fixed_ = {rc.Width(), rc.Height()};
        NeedParentUpdate();
    }
    if (needInvalidate) {
        Invalidate();
    }
    Place(rc);
    if (needInvalidate) {
        Invalidate();
    }
}

void CControlUI::Place(const RECT& rc) {
    pos_ = rc;
}

void CControlUI::SetFixedWidth(int cx) {
    fixed_.cx = std::max(cx, 0);
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
    fixed_.cy = std::max(cy, 0);
    NeedParentUpdate();
}

void CControlUI::SetPadding(RECT padding) {
    padding_ = padding;
    NeedParentUpdate();
}

void CControlUI::SetFloat(bool isFloat) {
    float_ = isFloat;
    NeedParentUpdate();
}

void CControlUI::SetVisible(bool visible) {
    if (visible_ == visible) {
        return;
    }
    visible_ = visible;
    SetInternVisible(internVisible_);
    NeedParentUpdate();
}

void CControlUI::SetInternVisible(bool visible) {
    internVisible_ = visible;
    if (!IsVisible() && manager_) {
        manager_->DropInput(this);
    }
    Invalidate();
    TellAccess(*this, AccessHint::Shown);
}

void CControlUI::SetEnabled(bool enabled) {
    enabled_ = enabled;
    SetStateBit(UISTATE_DISABLED, !enabled);
    if (!enabled) {
        SetStateBit(UISTATE_HOT | UISTATE_PUSHED, false);
    }
}

bool CControlUI::HasOwnFocusLook() const {
    const StateLook& focused = Look(LookState::Focused);
    return !focused.image.IsEmpty() || focused.bkColor || focused.textColor ||
           (focusBorderColor_ != 0 && borderSize_ > 0);
}

RECT CControlUI::GetVisibleBounds() const {
    const auto fillsBox = [](const ImageDesc& image) { return !image.IsEmpty() && !image.dest; };
    if (bkColor_ != 0 || fillsBox(bkImage_) || (borderSize_ > 0 && borderColor_ != 0)) {
        return pos_;
    }
    RECT shown;
    const auto add = [&shown](const RECT& part) {
        if (part.IsEmpty()) {
            return;
        }
        shown = shown.IsEmpty() ? part
                                : RECT{std::min(shown.left, part.left), std::min(shown.top, part.top),
                                       std::max(shown.right, part.right),
                                       std::max(shown.bottom, part.bottom)};
    };
    for (const StateLook& look : looks_) {
        if (look.bkColor.value_or(0) != 0 || fillsBox(look.image)) {
            return pos_;
        }
        if (!look.image.IsEmpty()) {
            add(look.image.dest->Offset(pos_.left, pos_.top).Intersect(pos_));
        }
    }
    if (!bkImage_.IsEmpty()) {
        add(bkImage_.dest->Offset(pos_.left, pos_.top).Intersect(pos_));
    }
    const RECT& p = textStyle_.padding;
    const RECT textBox{pos_.left + p.left, pos_.top + p.top, pos_.right - p.right,
                       pos_.bottom - p.bottom};
    add(CRenderEngine::PlaceText(manager_, textBox, GetText(), textStyle_.font, textStyle_.format));
    return shown.IsEmpty() ? pos_ : shown;
}

void CControlUI::SetFocus() {
    if (manager_) {
        manager_->SetFocus(this);
    }
}

void CControlUI::SetBkImage(std::wstring_view description) {
    bkImage_ = ParseImageDesc(description);
    Invalidate();
}

void CControlUI::SetBkColor(DWORDCOLOR color) {
    bkColor_ = color;
    Invalidate();
}

void CControlUI::SetBorderColor(DWORDCOLOR color) {
    borderColor_ = color;
    Invalidate();
}

void CControlUI::SetBorderSize(int size) {
    borderSize_ = std::max(size, 0);
    Invalidate();
}

void CControlUI::SetFont(int index) {
    textStyle_.font = index;
    Invalidate();
}

void CControlUI::SetTextColor(DWORDCOLOR color) {
    textStyle_.color = color;
    Invalidate();
}

void CControlUI::SetTextPadding(RECT padding) {
    textStyle_.padding = padding;
    Invalidate();
}

bool CControlUI::SetLookAttribute(std::wstring_view name, std::wstring_view value) {
    for (const auto& entry : kLookAttributes) {
        if (entry.name != name) {
            continue;
        }
        StateLook& look = looks_[static_cast<int>(entry.state)];
        if (entry.part == LookAttribute::Image) {
            look.image = ParseImageDesc(value);
        } else {
            AttributeValue(*this, name, value)
                .Color(entry.part == LookAttribute::BkColor ? look.bkColor : look.textColor);
        }
        Invalidate();
        return true;
    }
    return false;
}

void CControlUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
    const AttributeValue attribute(*this, name, value);
    if (name == L"name") {
        name_ = value;
    } else if (name == L"text") {
        SetText(std::wstring(value));
    } else if (name == L"userdata") {
        userData_ = value;
    } else if (name == L"tooltip") {
        toolTip_ = value;
    } else if (name == L"visible") {
        attribute.Bool([&](bool v) { SetVisible(v); });
    } else if (name == L"enabled") {
        attribute.Bool([&](bool v) { SetEnabled(v); });
    } else if (name == L"mouse") {
        attribute.Bool(mouseEnabled_);
    } else if (name == L"tabstop") {
        attribute.Bool(tabStop_);
    } else if (name == L"cursor") {
        if (value == L"arrow" || value == L"text" || value == L"hand") {
            pointer_ = value == L"arrow"  ? UIPointer::Arrow
                       : value == L"text" ? UIPointer::Text
                                          : UIPointer::Hand;
        } else {
            attribute.ReportBad();
        }
    } else if (name == L"taborder") {
        attribute.Int([&](int v) { tabOrder_ = std::max(v, 0); });
    } else if (name == L"default") {
        attribute.Bool(default_);
    } else if (name == L"cancel") {
        attribute.Bool(cancel_);
    } else if (name == L"accesskey") {
        if (value.size() == 1 && std::iswalnum(value[0]) && value[0] < 0x80) {
            accessKey_ = static_cast<wchar_t>(std::towupper(value[0]));
        } else {
            attribute.ReportBad();
        }
    } else if (name == L"accessfor") {
        accessFor_ = value;
    } else if (name == L"float") {
        attribute.Bool(float_);
    } else if (name == L"pos") {
        attribute.Rect([&](const RECT& rc) {
            floatPos_ = rc;
            if (rc.Width() > 0) {
                fixed_.cx = rc.Width();
            }
            if (rc.Height() > 0) {
                fixed_.cy = rc.Height();
            }
        });
    } else if (name == L"width") {
        attribute.Int([&](int v) { fixed_.cx = std::max(v, 0); });
    } else if (name == L"height") {
        attribute.Int([&](int v) { fixed_.cy = std::max(v, 0); });
    } else if (name == L"minwidth") {
        attribute.Int([&](int v) { minSize_.cx = std::max(v, 0); });
    } else if (name == L"minheight") {
        attribute.Int([&](int v) { minSize_.cy = std::max(v, 0); });
    } else if (name == L"maxwidth") {
        attribute.Int([&](int v) { maxSize_.cx = std::max(v, 0); });
    } else if (name == L"maxheight") {
        attribute.Int([&](int v) { maxSize_.cy = std::max(v, 0); });
    } else if (name == L"padding") {
        attribute.Rect(padding_);
    } else if (name == L"bkcolor") {
        attribute.Color(bkColor_);
    } else if (name == L"bkimage") {
        SetBkImage(value);
    } else if (name == L"bordercolor") {
        attribute.Color(borderColor_);
    } else if (name == L"focusbordercolor") {
        attribute.Color(focusBorderColor_);
    } else if (name == L"bordersize") {
        attribute.Int([&](int v) { borderSize_ = std::max(v, 0); });
    } else if (name == L"borderround") {
        attribute.Size(borderRound_);
    } else if (name == L"font") {
        attribute.Int(textStyle_.font);
    } else if (name == L"textcolor") {
        attribute.Color(textStyle_.color);
    } else if (name == L"disabledtextcolor") {
        attribute.Color(textStyle_.disabledColor);
    } else if (name == L"align") {
        textStyle_.format = ParseAlign(value, textStyle_.format);
    } else if (name == L"textpadding") {
        attribute.Rect(textStyle_.padding);
    } else if (name == L"wordbreak") {
        attribute.Bool([&](bool v) {
            textStyle_.format = v ? (textStyle_.format | DT_WORDBREAK) & ~DT_SINGLELINE
                                  : (textStyle_.format & ~DT_WORDBREAK) | DT_SINGLELINE;
        });
    } else if (name == L"endellipsis") {
        attribute.Bool([&](bool v) {
            textStyle_.format =
                v ? textStyle_.format | DT_END_ELLIPSIS : textStyle_.format & ~DT_END_ELLIPSIS;
        });
    } else if (!SetLookAttribute(name, value)) {
        ReportUnknownAttribute(DescribeControl(*this), Narrow(name));
    }
}

void CControlUI::ApplyAttributeList(std::wstring_view list) {
    ForEachListedAttribute(list, [this](std::wstring_view name, std::wstring_view value) {
        SetAttribute(name, value);
    });
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
    manager_ = manager;
    parent_ = parent;
}

void CControlUI::Invalidate() {
    if (manager_ && IsVisible()) {
        manager_->Invalidate(pos_);
    }
}

void CControlUI::NeedUpdate() {
    if (manager_) {
        manager_->NeedUpdate();
        manager_->Invalidate();
    }
}

void CControlUI::NeedParentUpdate() {
    NeedUpdate();
}

CControlUI* CControlUI::FindControlAt(POINT pt) {
    if (!IsVisible() || !mouseEnabled_ || !pos_.Contains(pt)) {
        return nullptr;
    }
    return this;
}

CControlUI* CControlUI::FindControlByName(std::wstring_view name) {
    return name_ == name ? this : nullptr;
}

LookState CControlUI::CurrentLook() const {
    if (!enabled_) {
        return LookState::Disabled;
    }
    if (state_ & UISTATE_SELECTED) {
        return (state_ & UISTATE_HOT) ? LookState::SelectedHot : LookState::Selected;
    }
    if (state_ & UISTATE_PUSHED) {
        return LookState::Pushed;
    }
    if (state_ & UISTATE_HOT) {
        return LookState::Hot;
    }
    if (state_ & UISTATE_FOCUSED) {
        return LookState::Focused;
    }
    return LookState::Normal;
}

DWORDCOLOR CControlUI::CurrentTextColor() const {
    if (!enabled_) {
        return textStyle_.disabledColor;
    }
    for (LookState state : FallbackChain(CurrentLook())) {
        if (const auto& color = Look(state).textColor) {
            return *color;
        }
    }
    return textStyle_.color;
}

void CControlUI::SetStateBit(UINT bit, bool on) {
    UINT next = on ? (state_ | bit) : (state_ & ~bit);
    if (next != state_) {
        state_ = next;
        Invalidate();
        TellAccess(*this, AccessHint::States);
    }
}

void CControlUI::Notify(std::wstring_view type, WPARAM wParam, LPARAM lParam) {
    if (manager_) {
        manager_->SendNotify(this, type, wParam, lParam);
    }
}

void CControlUI::DoPaint(cairo_t* dc, const RECT& paint) {
    RECT clip = pos_.Intersect(paint);
    if (clip.IsEmpty()) {
        return;
    }
    cairo_save(dc);
    cairo_rectangle(dc, clip.left, clip.top, clip.Width(), clip.Height());
    cairo_clip(dc);
    PaintBackground(dc);
    PaintContent(dc);
    PaintBorder(dc);
    cairo_restore(dc);
}

void CControlUI::PaintBackground(cairo_t* dc) {
    auto chain = FallbackChain(CurrentLook());
    DWORDCOLOR color = bkColor_;
    for (LookState state : chain) {
        if (state == LookState::Normal) {
            break;
        }
        if (const auto& c = Look(state).bkColor) {
            color = *c;
            break;
        }
    }
    if (color != 0) {
        CRenderEngine::DrawColor(dc, pos_, color, borderRound_);
    }
    CRenderEngine::DrawImage(dc, bkImage_, pos_);
    for (LookState state : chain) {
        if (!Look(state).image.IsEmpty()) {
            CRenderEngine::DrawImage(dc, Look(state).image, pos_);
            break;
        }
    }
}

void CControlUI::PaintContent(cairo_t*) {}

void CControlUI::PaintText(cairo_t* dc, const std::wstring& text) {
    if (text.empty()) {
        return;
    }
    const RECT& p = textStyle_.padding;
    RECT rc{pos_.left + p.left, pos_.top + p.top, pos_.right - p.right, pos_.bottom - p.bottom};
    if (accessKey_ != 0 && manager_ && manager_->ShowsAccessKeys()) {
        const AccessKeyText marked = MarkAccessKey(text, accessKey_);
        CRenderEngine::DrawText(dc, manager_, rc, marked.text, CurrentTextColor(), textStyle_.font,
                                textStyle_.format, marked.underline);
        return;
    }
    CRenderEngine::DrawText(dc, manager_, rc, text, CurrentTextColor(), textStyle_.font,
                            textStyle_.format);
}

void CControlUI::PaintBorder(cairo_t* dc) {
    DWORDCOLOR color = (IsFocused() && focusBorderColor_ != 0) ? focusBorderColor_ : borderColor_;
    if (borderSize_ > 0 && color != 0) {
        CRenderEngine::DrawBorder(dc, pos_, borderSize_, color, borderRound_);
    }
}

void CControlUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_MOUSEENTER:
            SetStateBit(UISTATE_HOT, true);
            break;
        case UIEVENT_MOUSELEAVE:
            SetStateBit(UISTATE_HOT, false);
            break;
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
            SetStateBit(UISTATE_PUSHED | UISTATE_CAPTURED, true);
            break;
        case UIEVENT_MOUSEMOVE:
            if (state_ & UISTATE_CAPTURED) {
                SetStateBit(UISTATE_PUSHED, pos_.Contains(event.ptMouse));
            }
            break;
        case UIEVENT_BUTTONUP: {
            bool click = (state_ & UISTATE_CAPTURED) && pos_.Contains(event.ptMouse);
            SetStateBit(UISTATE_PUSHED | UISTATE_CAPTURED, false);
            if (click && enabled_) {
                OnClick();
            }
            break;
        }
        case UIEVENT_SETFOCUS:
            SetStateBit(UISTATE_FOCUSED, true);
            break;
        case UIEVENT_KILLFOCUS:
            SetStateBit(UISTATE_FOCUSED, false);
            break;
        case UIEVENT_SCROLLWHEEL:
            if (parent_) {
                parent_->DoEvent(event);
            }
            break;
        case UIEVENT_KEYDOWN:
        case UIEVENT_KEYUP:
        case UIEVENT_CHAR:
            event.handled = false;
            break;
        default:
            break;
    }
}

}  // namespace DuiLib
