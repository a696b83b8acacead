#pragma once

#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/system/WindowWnd.h"

// The non-client hit test of the installer's windows: the whole client area from the top of
// the layout's caption down to the bottom drags the window (a borderless window has no title
// bar of its own), except over controls that act on a click. Labels drag the dialogs
// (`clickableTextDrags`); in the main window a clickable text ("TextUI") is a link and does
// not. While a drop-down is open nothing drags. `lParam` holds the screen point; the answer is
// HTCAPTION or HTCLIENT.
DuiLib::LRESULT DragZoneHitTest(const DuiLib::CWindowWnd& window,
                                const DuiLib::CPaintManagerUI& manager, DuiLib::LPARAM lParam,
                                bool clickableTextDrags);
