#include "toolkit/controls/EditUI.h"

#include <cairo.h>

#include <algorithm>

#include "toolkit/base/Utf.h"
#include "toolkit/controls/EditClipboard.h"
#include "toolkit/core/AccessHooks.h"
#include "toolkit/core/AttributeValue.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/render/RenderEngine.h"
#include "toolkit/render/TextBoundaries.h"
#include "toolkit/render/TextLayout.h"

namespace DuiLib {

namespace {

constexpr UINT kCaretTimer = 1;
constexpr UINT kCaretBlinkMs = 500;
constexpr wchar_t kPasswordChar = L'\u25CF';

bool IsTypable(wchar_t ch) {
    return ch >= 0x20 && ch != 0x7F;
}

}  // namespace

CEditUI::CEditUI() {
    textStyle_.padding = {4, 0, 4, 0};
    SetBkColor(0xFFFFFFFF);
}

std::wstring CEditUI::GetClass() const {
    return L"EditUI";
}

CControlUI* CEditUI::GetInterface(std::wstring_view name) {
    return name == L"Edit" ? this : CLabelUI::GetInterface(name);
}

void CEditUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
    const AttributeValue attribute(*this, name, value);
    if (name == L"maxchar") {
        attribute.Int([&](int v) { maxChar_ = std::max(v, 0); });
    } else if (name == L"readonly") {
        attribute.Bool(readOnly_);
    } else if (name == L"password") {
        attribute.Bool(password_);
    } else if (name == L"wantreturn") {
        attribute.Bool(wantReturn_);
    } else if (name == L"selbkcolor") {
        attribute.Color(selBkColor_);
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CEditUI::SetText(std::wstring text) {
    CLabelUI::SetText(std::move(text));
    caret_ = anchor_ = static_cast<int>(GetText().size());
    scrollX_ = 0;
    history_.Clear();
}

void CEditUI::SetSel(int start, int end) {
    int length = static_cast<int>(GetText().size());
    if (end < 0) {
        end = length;
    }
    anchor_ = std::clamp(start, 0, length);
    caret_ = std::clamp(end, 0, length);
    history_.EndRun();
    SelectionChanged();
    Invalidate();
    TellAccess(*this, AccessHint::Caret);
}

// What is selected becomes the X primary selection (never a password).
void CEditUI::SelectionChanged() {
    if (anchor_ != caret_ && !password_) {
        SetPrimarySelectionText(
            GetText().substr(static_cast<std::size_t>(GetSelStart()),
                             static_cast<std::size_t>(GetSelEnd() - GetSelStart())));
    }
}

int CEditUI::GetSelStart() const {
    return std::min(anchor_, caret_);
}

int CEditUI::GetSelEnd() const {
    return std::max(anchor_, caret_);
}

void CEditUI::ReplaceSel(std::wstring_view text) {
    Replace(text, false);
}

void CEditUI::Replace(std::wstring_view text, bool typing) {
    std::wstring typed;
    for (wchar_t ch : text) {
        if (IsTypable(ch)) {
            typed += ch;
        }
    }
    std::wstring current = GetText();
    int start = GetSelStart();
    int end = GetSelEnd();
    int room = std::max(maxChar_ - (static_cast<int>(current.size()) - (end - start)), 0);
    if (static_cast<int>(typed.size()) > room) {
        // Cut between whole characters, never inside one.
        typed.resize(static_cast<std::size_t>(TextBoundaries(typed).StopAtOrBefore(room)));
    }
    if (typed.empty() && start == end) {
        return;
    }
    history_.Record({GetText(), caret_, anchor_}, typing && start == end);
    current.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), typed);
    CLabelUI::SetText(std::move(current));
    caret_ = anchor_ = start + static_cast<int>(typed.size());
    Changed();
}

void CEditUI::Changed() {
    caretOn_ = true;
    Invalidate();
    TellAccess(*this, AccessHint::Caret);
    Notify(L"textchanged");
}

void CEditUI::MoveCaret(int to, bool extend) {
    caret_ = std::clamp(to, 0, static_cast<int>(GetText().size()));
    if (!extend) {
        anchor_ = caret_;
    }
    caretOn_ = true;
    history_.EndRun();
    SelectionChanged();
    Invalidate();
    TellAccess(*this, AccessHint::Caret);
}

void CEditUI::Undo() {
    std::optional<EditSnapshot> before = history_.Undo();
    if (!before) {
        return;
    }
    CLabelUI::SetText(std::move(before->text));
    int length = static_cast<int>(GetText().size());
    caret_ = std::clamp(before->caret, 0, length);
    anchor_ = std::clamp(before->anchor, 0, length);
    Changed();
}

std::wstring CEditUI::ShownText() const {
    return password_ ? std::wstring(GetText().size(), kPasswordChar) : GetText();
}

int CEditUI::CharIndexAt(int x) const {
    TextLayout layout(GetManager() ? GetManager()->GetPaintDC() : nullptr, GetManager(),
                      ShownText(), textStyle_.font);
    int inner = GetPos().left + textStyle_.padding.left;
    return std::clamp(layout.IndexAtX(x - inner + scrollX_), 0, static_cast<int>(GetText().size()));
}

bool CEditUI::KeyDown(const TEventUI& event) {
    bool shift = (event.wKeyState & KF_SHIFTDOWN) != 0;
    bool ctrl = (event.wKeyState & KF_CTRLDOWN) != 0;
    int length = static_cast<int>(GetText().size());
    bool hasSelection = anchor_ != caret_;
    TextBoundaries stops(GetText());
    switch (event.wParam) {
        case VK_LEFT:
            MoveCaret(hasSelection && !shift ? GetSelStart()
                      : ctrl                 ? stops.PreviousWordStart(caret_)
                                             : stops.PreviousStop(caret_),
                      shift);
            return true;
        case VK_RIGHT:
            MoveCaret(hasSelection && !shift ? GetSelEnd()
                      : ctrl                 ? stops.NextWordEnd(caret_)
                                             : stops.NextStop(caret_),
                      shift);
            return true;
        case VK_HOME:
            MoveCaret(0, shift);
            return true;
        case VK_END:
            MoveCaret(length, shift);
            return true;
        case VK_BACK:
        case VK_DELETE:
            if (readOnly_) {
                return true;
            }
            // A whole character (a letter with its accents), or with Ctrl a whole word.
            if (!hasSelection && event.wParam == VK_BACK) {
                anchor_ = ctrl ? stops.PreviousWordStart(caret_) : stops.PreviousStop(caret_);
            } else if (!hasSelection) {
                anchor_ = ctrl ? stops.NextWordEnd(caret_) : stops.NextStop(caret_);
            }
            ReplaceSel(L"");
            return true;
        case VK_RETURN:
            // A one-line field has no use for Enter: the window's default button takes it,
            // unless the layout keeps it for the field (a path typed to go to).
            Notify(L"return");
            return wantReturn_;
        default:
            break;
    }
    if (!ctrl) {
        return false;
    }
    std::wstring selected = GetText().substr(static_cast<std::size_t>(GetSelStart()),
                                             static_cast<std::size_t>(GetSelEnd() - GetSelStart()));
    switch (event.wParam) {
        case 'A':
            SetSel(0, length);
            break;
        case 'C':
            if (!password_ && hasSelection) {
                SetClipboardText(selected);
            }
            break;
        case 'X':
            if (!password_ && hasSelection && !readOnly_) {
                SetClipboardText(selected);
                ReplaceSel(L"");
            }
            break;
        case 'V':
            if (!readOnly_) {
                ReplaceSel(GetClipboardText());
            }
            break;
        case 'Z':
            if (!readOnly_) {
                Undo();
            }
            break;
        default:
            return false;
    }
    return true;
}

void CEditUI::DoEvent(TEventUI& event) {
    if (!IsEnabled()) {
        CLabelUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
            MoveCaret(CharIndexAt(event.ptMouse.x), (event.wKeyState & KF_SHIFTDOWN) != 0);
            selecting_ = true;
            break;
        case UIEVENT_DBLCLICK:
            SetSel(0, -1);
            break;
        case UIEVENT_MOUSEMOVE:
            if (selecting_) {
                MoveCaret(CharIndexAt(event.ptMouse.x), true);
            }
            break;
        case UIEVENT_BUTTONUP:
            selecting_ = false;
            break;
        case UIEVENT_KEYDOWN:
            event.handled = KeyDown(event);
            return;
        case UIEVENT_CHAR:
            if (!readOnly_ && IsTypable(event.chKey)) {
                Replace(std::wstring(1, event.chKey), true);
            }
            return;
        case UIEVENT_SETFOCUS:
            caretOn_ = true;
            if (GetManager()) {
                GetManager()->SetTimer(this, kCaretTimer, kCaretBlinkMs);
            }
            break;
        case UIEVENT_KILLFOCUS:
            selecting_ = false;
            if (GetManager()) {
                GetManager()->KillTimer(this, kCaretTimer);
            }
            break;
        case UIEVENT_TIMER:
            caretOn_ = !caretOn_;
            Invalidate();
            return;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

void CEditUI::PaintContent(cairo_t* dc) {
    const RECT& pos = GetPos();
    const RECT& pad = textStyle_.padding;
    RECT inner{pos.left + pad.left, pos.top + pad.top, pos.right - pad.right,
               pos.bottom - pad.bottom};
    if (inner.IsEmpty()) {
        return;
    }
    TextLayout layout(dc, GetManager(), ShownText(), textStyle_.font);
    SIZE size = layout.Size();
    // Keep the caret in view: scroll just enough, and not at all when the text fits.
    int caretX = layout.XOfIndex(caret_);
    if (size.cx < inner.Width()) {
        scrollX_ = 0;
    } else if (caretX - scrollX_ > inner.Width() - 1) {
        scrollX_ = caretX - inner.Width() + 1;
    } else if (caretX < scrollX_) {
        scrollX_ = caretX;
    }
    int x = inner.left - scrollX_;
    int y = inner.top + (inner.Height() - size.cy) / 2;
    cairo_save(dc);
    cairo_rectangle(dc, inner.left, inner.top, inner.Width(), inner.Height());
    cairo_clip(dc);
    if (IsFocused() && anchor_ != caret_) {
        int x0 = layout.XOfIndex(GetSelStart());
        int x1 = layout.XOfIndex(GetSelEnd());
        CRenderEngine::DrawColor(dc, {x + x0, y, x + x1, y + size.cy}, selBkColor_);
    }
    layout.Draw(dc, x, y, CurrentTextColor());
    if (IsFocused() && caretOn_ && !readOnly_) {
        int cx = x + caretX;
        CRenderEngine::DrawColor(dc, {cx, y, cx + 1, y + std::max(size.cy, 1)}, CurrentTextColor());
    }
    cairo_restore(dc);
}

}  // namespace DuiLib
