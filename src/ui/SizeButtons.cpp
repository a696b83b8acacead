#include "ui/SizeButtons.h"

using namespace DuiLib;

LRESULT SysCommandWithSizeButtons(CWindowWnd& window, CPaintManagerUI& paintManager, UINT message,
                                  WPARAM wParam, LPARAM lParam) {
    const HWND self = window.GetHWND();
    const bool wasZoomed = window.IsZoomed();
    const LRESULT result = window.CWindowWnd::HandleMessage(message, wParam, lParam);
    if (!IsWindow(self)) {
        return result;  // closed (and perhaps deleted) by the command
    }
    const bool zoomed = window.IsZoomed();
    if (wasZoomed != zoomed) {
        if (CControlUI* restore = paintManager.FindControl(L"restorebtn")) {
            restore->SetVisible(zoomed);
        }
        if (CControlUI* maximise = paintManager.FindControl(L"maxbtn")) {
            maximise->SetVisible(!zoomed);
        }
    }
    return result;
}
