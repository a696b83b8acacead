#pragma once

#include <string>
#include <vector>

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;

// How a control shows to a screen reader, worked out from the control tree alone (no
// accessibility library here, so the rules are testable without a bus).
enum class AccessRole {
    Panel,
    Image,
    Label,
    PushButton,
    CheckBox,
    RadioButton,
    Link,
    Entry,
    ComboBox,
    List,
    ListItem,
    ProgressBar,
};

AccessRole RoleOf(const CControlUI& control);

// The name a screen reader speaks: the visible text; for a control without text, its
// tooltip in the window's language; for a field, check box or combo without either, the
// words beside it on its row (a check box is named by the text to its right, the rest by the
// label to their left). "" when nothing names it.
std::wstring AccessName(const CControlUI& control);
// The translated tooltip when the name does not already say it; else "".
std::wstring AccessDescription(const CControlUI& control);
// The window's name: the text of the label in its caption bar, as a sighted user reads it,
// else `title`.
std::wstring WindowAccessName(const CPaintManagerUI& manager, const std::wstring& title);

// Whether the control and every ancestor are visible (a program may show a control whose
// panel is hidden; it still cannot be seen).
bool IsShownInTree(const CControlUI& control);
// Whether Tab, a click or the program can put the keyboard on the control.
bool IsFocusable(const CControlUI& control);

// A control's children as a screen reader walks them: in the window's Tab order, each
// control that Tab never visits staying right before the next one in the layout that it does
// visit (a label keeps to the field it precedes; what follows the last stop stays at the
// end). A combo's items are not children: they belong to its list.
std::vector<CControlUI*> AccessChildren(const CControlUI& control);

}  // namespace DuiLib
