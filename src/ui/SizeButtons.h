#pragma once

#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/system/WindowWnd.h"

// WM_SYSCOMMAND of the installer's own windows: default processing, then "maxbtn" and
// "restorebtn" follow a change of the maximised state (missing buttons are skipped). The
// command may close, and so delete, the window: nothing of it is touched then.
DuiLib::LRESULT SysCommandWithSizeButtons(DuiLib::CWindowWnd& window,
                                          DuiLib::CPaintManagerUI& paintManager,
                                          DuiLib::UINT message, DuiLib::WPARAM wParam,
                                          DuiLib::LPARAM lParam);
