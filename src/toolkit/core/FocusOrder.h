#pragma once

#include <vector>

#include "toolkit/core/ControlUI.h"

namespace DuiLib {

// The keyboard's way through a window: which controls Tab visits and in what order, and
// where the focus starts.

// Whether the control and every ancestor are enabled.
bool IsEnabledInTree(const CControlUI* control);
// Whether Tab may stop at the control now: a tab stop, visible and enabled in the tree.
bool CanTakeTabStop(const CControlUI* control);
// The controls Tab visits under `root`: stops with a positive `taborder` first (by order,
// then layout order), then the others in layout order (depth first). A tab stop's own
// children are not visited (a list's items, a combo's items).
std::vector<CControlUI*> TabStops(CControlUI* root);
// The stop after (or before) `from`, wrapping around; the first (or last) when `from` is not
// a stop; null when there is none.
CControlUI* NextTabStop(CControlUI* root, CControlUI* from, bool backwards);
// The first control marked `default` that can take the focus, or null.
CControlUI* DefaultButton(CControlUI* root);
// The first control marked `cancel` that is visible and enabled, or null.
CControlUI* CancelButton(CControlUI* root);
// What Alt with `key` presses: the first visible, enabled control whose access key it is, or
// the control its `accessfor` names when that one is visible and enabled; else null.
CControlUI* AccessKeyTarget(CControlUI* root, wchar_t key);
// The default button, else the first tab stop, else null.
CControlUI* InitialFocus(CControlUI* root);

}  // namespace DuiLib
