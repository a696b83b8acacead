#include "toolkit/window/WindowImplBase.h"

#include "toolkit/window/LayoutWindow.h"

namespace DuiLib {

CControlUI* WindowImplBase::CreateControl(std::wstring_view) {
    return nullptr;
}

LRESULT WindowImplBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    bool handled = true;
    switch (message) {
        case WM_CREATE:
            result = OnCreate(message, wParam, lParam, handled);
            break;
        case WM_CLOSE:
            result = OnClose(message, wParam, lParam, handled);
            break;
        case WM_DESTROY:
            result = OnDestroy(message, wParam, lParam, handled);
            break;
        case WM_NCHITTEST:
            result = OnNcHitTest(message, wParam, lParam, handled);
            break;
        case WM_SIZE:
            result = OnSize(message, wParam, lParam, handled);
            break;
        case WM_GETMINMAXINFO:
            result = OnGetMinMaxInfo(message, wParam, lParam, handled);
            break;
        case WM_SYSCOMMAND:
            result = OnSysCommand(message, wParam, lParam, handled);
            break;
        case WM_KEYDOWN:
            // The controls first (an open drop-down, the focused control, Tab, the default
            // button); the window's own keys only get what they left.
            if (!m_PaintManager.MessageHandler(message, wParam, lParam, result)) {
                result = OnKeyDown(message, wParam, lParam, handled);
            }
            break;
        default:
            handled = false;
            break;
    }
    if (handled) {
        return result;
    }
    handled = false;
    result = HandleCustomMessage(message, wParam, lParam, handled);
    if (handled) {
        return result;
    }
    return LayoutThenDefault(*this, m_PaintManager, message, wParam, lParam);
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool& handled) {
    handled = true;
    if (!AttachLayout(*this, m_PaintManager, GetSkinFile(), this, this)) {
        return -1;
    }
    SetIcon(129);
    InitWindow();
    return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool& handled) {
    handled = true;
    return CaptionHitTest(*this, m_PaintManager, lParam);
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    ApplyRoundCorners(*this, m_PaintManager);
    return 0;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    bool wasZoomed = IsZoomed();
    LRESULT result = CWindowWnd::HandleMessage(message, wParam, lParam);
    if (IsWindow(GetHWND()) && wasZoomed != IsZoomed()) {
        CControlUI* maxButton = m_PaintManager.FindControl(L"maxbtn");
        CControlUI* restoreButton = m_PaintManager.FindControl(L"restorebtn");
        if (maxButton) {
            maxButton->SetVisible(!IsZoomed());
        }
        if (restoreButton) {
            restoreButton->SetVisible(IsZoomed());
        }
    }
    return result;
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM wParam, LPARAM, bool& handled) {
    handled = ResponseDefaultKeyEvent(wParam) != 0;
    return 0;
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wParam) {
    if (wParam == VK_ESCAPE) {
        Close(IDCANCEL);
        return 1;
    }
    return 0;
}

void WindowImplBase::Notify(TNotifyUI& msg) {
    if (msg.sType == L"click") {
        OnClick(msg);
    }
}

void WindowImplBase::OnClick(TNotifyUI& msg) {
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"closebtn") {
        Close(IDCANCEL);
    } else if (name == L"minbtn") {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"maxbtn") {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (name == L"restorebtn") {
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    }
}

}  // namespace DuiLib
