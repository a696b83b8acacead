#pragma once

#include <string_view>

#include "toolkit/builder/DialogBuilder.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/system/WindowWnd.h"

// The steps every window that shows one layout file in its own paint manager takes, whether it
// derives from WindowImplBase or from CWindowWnd directly: building the layout when the window
// is created, the caption drag zone and the rounded corners.
namespace DuiLib {

// For WM_CREATE: the manager starts drawing `window`, the layout file (relative to the
// resource path) is built with custom classes from `classes` and becomes the manager's root,
// and `notifier` (when given) receives the controls' notifications. False, with the window
// class and the builder's reason reported, when the layout cannot be built; the window should
// then answer WM_CREATE with -1.
bool AttachLayout(CWindowWnd& window, CPaintManagerUI& manager, std::wstring_view skinFile,
                  IDialogBuilderCallback* classes = nullptr, INotifyUI* notifier = nullptr);

// For WM_NCHITTEST (`lParam` holds the screen point): HTCAPTION inside the layout's caption
// zone over anything but a control that acts on a click, HTCLIENT everywhere else.
LRESULT CaptionHitTest(const CWindowWnd& window, const CPaintManagerUI& manager, LPARAM lParam);

// For WM_SIZE: gives the window the layout's rounded corners (nothing when the layout has
// none or the window is minimised).
void ApplyRoundCorners(CWindowWnd& window, const CPaintManagerUI& manager);

// The end of every such window's message handler, for what its own cases left: the paint
// manager's controls first, then the window's default handling. The default may destroy and
// delete the window, so the caller touches nothing of it afterwards.
LRESULT LayoutThenDefault(CWindowWnd& window, CPaintManagerUI& manager, UINT message, WPARAM wParam,
                          LPARAM lParam);

}  // namespace DuiLib
