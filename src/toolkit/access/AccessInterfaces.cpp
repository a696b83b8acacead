#include "toolkit/access/AccessInterfaces.h"

#include <algorithm>
#include <cwctype>
#include <string>

#include "toolkit/access/AccessDescription.h"
#include "toolkit/access/AccessObject.h"
#include "toolkit/base/Utf.h"
#include "toolkit/controls/ComboUI.h"
#include "toolkit/controls/EditUI.h"
#include "toolkit/controls/ProgressUI.h"
#include "toolkit/core/FocusOrder.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/system/MessageQueue.h"
#include "toolkit/system/WindowWnd.h"

namespace DuiLib::access {

namespace {

constexpr UINT kActionTimer = 1;

VcxAccessible* Of(gpointer object) {
    return AsAccessible(ATK_OBJECT(object));
}

CControlUI* ControlOf(gpointer object) {
    VcxAccessible* self = Of(object);
    return self && self->kind == Kind::Control ? self->control : nullptr;
}

gchar* Utf8(std::wstring_view text) {
    return g_strdup(Narrow(text).c_str());
}

// ---- Component

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType coords) {
    *x = *y = *width = *height = 0;
    VcxAccessible* self = Of(component);
    if (!self || !self->manager) {
        return;
    }
    CWindowWnd* window = FromHandle(self->manager->GetPaintWindow());
    if (!window) {
        return;
    }
    RECT rc = self->kind == Kind::Window || !self->control ? window->GetClientRect()
                                                           : self->control->GetPos();
    POINT origin{rc.left, rc.top};
    if (coords == ATK_XY_SCREEN) {
        origin = window->ClientToScreen(origin);
    }
    *x = origin.x;
    *y = origin.y;
    *width = rc.Width();
    *height = rc.Height();
}

gboolean GrabFocus(AtkComponent* component) {
    CControlUI* control = ControlOf(component);
    if (!control || !IsFocusable(*control) || !IsEnabledInTree(control)) {
        return FALSE;
    }
    control->SetFocus();
    return TRUE;
}

// ---- Action

const char* ActionName(CControlUI* control) {
    switch (RoleOf(*control)) {
        case AccessRole::CheckBox:
            return "toggle";
        case AccessRole::ComboBox:
            return "press";
        default:
            return "click";
    }
}

void RunAction(CControlUI* control) {
    if (auto* combo = dynamic_cast<CComboUI*>(control)) {
        combo->IsDropped() ? combo->CloseDropDown() : combo->OpenDropDown();
        return;
    }
    if (auto* combo = dynamic_cast<CComboUI*>(control->GetParent())) {
        combo->SelectItem(combo->GetItemIndex(control));
        combo->CloseDropDown();
        return;
    }
    control->Activate();
}

gboolean DoAction(AtkAction* action, gint index) {
    VcxAccessible* self = Of(action);
    if (index != 0 || !self || !self->control || !self->manager ||
        !IsEnabledInTree(self->control) || !self->control->IsVisible()) {
        return FALSE;
    }
    HWND hwnd = self->manager->GetPaintWindow();
    auto owner = reinterpret_cast<std::uintptr_t>(self);
    // The timer dies with the object (finalize and Sever kill it), so `self` is alive here.
    detail::SetTimer(hwnd, owner, kActionTimer, 0, [self, hwnd, owner] {
        detail::KillTimer(hwnd, owner, kActionTimer);
        if (self->control) {
            RunAction(self->control);
        }
    });
    return TRUE;
}

gint GetActionCount(AtkAction* action) {
    return ControlOf(action) ? 1 : 0;
}

const gchar* GetActionName(AtkAction* action, gint index) {
    CControlUI* control = ControlOf(action);
    return control && index == 0 ? ActionName(control) : nullptr;
}

// ---- Text

std::wstring TextOf(gpointer object) {
    VcxAccessible* self = Of(object);
    return self ? CurrentText(self) : std::wstring();
}

CEditUI* EditOf(gpointer object) {
    return dynamic_cast<CEditUI*>(ControlOf(object));
}

gint Clamp(gint offset, const std::wstring& text) {
    return std::clamp(offset, 0, static_cast<gint>(text.size()));
}

gchar* GetText(AtkText* object, gint start, gint end) {
    std::wstring text = TextOf(object);
    start = Clamp(start, text);
    end = end < 0 ? static_cast<gint>(text.size()) : Clamp(end, text);
    return Utf8(end > start ? std::wstring_view(text).substr(static_cast<size_t>(start),
                                                             static_cast<size_t>(end - start))
                            : std::wstring_view());
}

gint GetCharacterCount(AtkText* object) {
    return static_cast<gint>(TextOf(object).size());
}

gunichar GetCharacterAtOffset(AtkText* object, gint offset) {
    std::wstring text = TextOf(object);
    return offset >= 0 && offset < static_cast<gint>(text.size())
               ? static_cast<gunichar>(text[static_cast<size_t>(offset)])
               : 0;
}

// The piece of text around `offset` for a granularity: a character, a word (with the spaces
// after it), or the whole text for sentences, lines and paragraphs (labels and the edit hold
// one of each).
gchar* Piece(AtkText* object, gint offset, bool word, bool character, gint* start, gint* end) {
    std::wstring text = TextOf(object);
    gint length = static_cast<gint>(text.size());
    offset = std::clamp(offset, 0, length);
    if (character) {
        *start = offset;
        *end = std::min(offset + 1, length);
    } else if (word) {
        gint from = offset;
        while (from > 0 && !std::iswspace(text[static_cast<size_t>(from - 1)])) {
            --from;
        }
        gint to = offset;
        while (to < length && !std::iswspace(text[static_cast<size_t>(to)])) {
            ++to;
        }
        while (to < length && std::iswspace(text[static_cast<size_t>(to)])) {
            ++to;
        }
        *start = from;
        *end = to;
    } else {
        *start = 0;
        *end = length;
    }
    return GetText(object, *start, *end);
}

gchar* GetStringAtOffset(AtkText* object, gint offset, AtkTextGranularity granularity,
                         gint* start, gint* end) {
    return Piece(object, offset, granularity == ATK_TEXT_GRANULARITY_WORD,
                 granularity == ATK_TEXT_GRANULARITY_CHAR, start, end);
}

gchar* GetTextAtOffset(AtkText* object, gint offset, AtkTextBoundary boundary, gint* start,
                       gint* end) {
    return Piece(object, offset,
                 boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END,
                 boundary == ATK_TEXT_BOUNDARY_CHAR, start, end);
}

gint GetCaretOffset(AtkText* object) {
    CEditUI* edit = EditOf(object);
    return edit ? edit->GetCaret() : 0;
}

gboolean SetCaretOffset(AtkText* object, gint offset) {
    CEditUI* edit = EditOf(object);
    if (!edit) {
        return FALSE;
    }
    edit->SetSel(offset, offset);
    return TRUE;
}

gint GetSelectionCount(AtkText* object) {
    CEditUI* edit = EditOf(object);
    return edit && edit->GetSelStart() != edit->GetSelEnd() ? 1 : 0;
}

gchar* GetSelection(AtkText* object, gint index, gint* start, gint* end) {
    CEditUI* edit = EditOf(object);
    if (!edit || index != 0 || edit->GetSelStart() == edit->GetSelEnd()) {
        *start = *end = 0;
        return nullptr;
    }
    *start = edit->GetSelStart();
    *end = edit->GetSelEnd();
    return GetText(object, *start, *end);
}

gboolean SetSelection(AtkText* object, gint index, gint start, gint end) {
    CEditUI* edit = EditOf(object);
    if (!edit || index != 0) {
        return FALSE;
    }
    edit->SetSel(start, end);
    return TRUE;
}

gboolean AddSelection(AtkText* object, gint start, gint end) {
    return SetSelection(object, 0, start, end);
}

gboolean RemoveSelection(AtkText* object, gint index) {
    CEditUI* edit = EditOf(object);
    if (!edit || index != 0) {
        return FALSE;
    }
    edit->SetSel(edit->GetCaret(), edit->GetCaret());
    return TRUE;
}

void GetCharacterExtents(AtkText* object, gint, gint* x, gint* y, gint* width, gint* height,
                         AtkCoordType coords) {
    GetExtents(ATK_COMPONENT(object), x, y, width, height, coords);
}

// ---- Editable text (the edit)

bool Writable(CEditUI* edit) {
    return edit && !edit->IsReadOnly() && IsEnabledInTree(edit);
}

void SetTextContents(AtkEditableText* object, const gchar* text) {
    CEditUI* edit = EditOf(object);
    if (Writable(edit)) {
        edit->SetSel(0, -1);
        edit->ReplaceSel(Widen(text ? text : ""));
    }
}

void InsertText(AtkEditableText* object, const gchar* text, gint length, gint* position) {
    CEditUI* edit = EditOf(object);
    if (!Writable(edit) || !text) {
        return;
    }
    std::string bytes = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
    edit->SetSel(*position, *position);
    edit->ReplaceSel(Widen(bytes));
    *position = edit->GetCaret();
}

void DeleteText(AtkEditableText* object, gint start, gint end) {
    CEditUI* edit = EditOf(object);
    if (Writable(edit)) {
        edit->SetSel(start, end);
        edit->ReplaceSel(L"");
    }
}

// ---- Value (the progress bar)

CProgressUI* ProgressOf(gpointer object) {
    return dynamic_cast<CProgressUI*>(ControlOf(object));
}

void SetDouble(GValue* value, double number) {
    g_value_init(value, G_TYPE_DOUBLE);
    g_value_set_double(value, number);
}

void GetCurrentValue(AtkValue* object, GValue* value) {
    CProgressUI* bar = ProgressOf(object);
    SetDouble(value, bar ? bar->GetValue() : 0);
}

void GetMinimumValue(AtkValue* object, GValue* value) {
    CProgressUI* bar = ProgressOf(object);
    SetDouble(value, bar ? bar->GetMinValue() : 0);
}

void GetMaximumValue(AtkValue* object, GValue* value) {
    CProgressUI* bar = ProgressOf(object);
    SetDouble(value, bar ? bar->GetMaxValue() : 0);
}

void GetMinimumIncrement(AtkValue*, GValue* value) {
    SetDouble(value, 1);
}

void GetValueAndText(AtkValue* object, gdouble* value, gchar** text) {
    CProgressUI* bar = ProgressOf(object);
    *value = bar ? bar->GetValue() : 0;
    if (text) {
        *text = nullptr;
    }
}

AtkRange* GetRange(AtkValue* object) {
    CProgressUI* bar = ProgressOf(object);
    return bar ? atk_range_new(bar->GetMinValue(), bar->GetMaxValue(), nullptr) : nullptr;
}

gdouble GetIncrement(AtkValue*) {
    return 1;
}

}  // namespace

void InitComponent(AtkComponentIface* iface) {
    iface->get_extents = GetExtents;
    iface->grab_focus = GrabFocus;
}

void InitAction(AtkActionIface* iface) {
    iface->do_action = DoAction;
    iface->get_n_actions = GetActionCount;
    iface->get_name = GetActionName;
}

void InitText(AtkTextIface* iface) {
    iface->get_text = GetText;
    iface->get_character_count = GetCharacterCount;
    iface->get_character_at_offset = GetCharacterAtOffset;
    iface->get_string_at_offset = GetStringAtOffset;
    iface->get_text_at_offset = GetTextAtOffset;
    iface->get_caret_offset = GetCaretOffset;
    iface->set_caret_offset = SetCaretOffset;
    iface->get_n_selections = GetSelectionCount;
    iface->get_selection = GetSelection;
    iface->set_selection = SetSelection;
    iface->add_selection = AddSelection;
    iface->remove_selection = RemoveSelection;
    iface->get_character_extents = GetCharacterExtents;
}

void InitEditableText(AtkEditableTextIface* iface) {
    iface->set_text_contents = SetTextContents;
    iface->insert_text = InsertText;
    iface->delete_text = DeleteText;
}

void InitValue(AtkValueIface* iface) {
    iface->get_current_value = GetCurrentValue;
    iface->get_minimum_value = GetMinimumValue;
    iface->get_maximum_value = GetMaximumValue;
    iface->get_minimum_increment = GetMinimumIncrement;
    iface->get_value_and_text = GetValueAndText;
    iface->get_range = GetRange;
    iface->get_increment = GetIncrement;
}

}  // namespace DuiLib::access
