#pragma once

#include "toolkit/builder/DialogBuilder.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/system/WindowWnd.h"

namespace DuiLib {

// A window built from one layout file, with its own paint manager: the base of the dialogs.
// Its create handler attaches the layout (AttachLayout, custom classes through CreateControl,
// itself as notifier), sets icon 129 and calls InitWindow.
class WindowImplBase : public CWindowWnd, public INotifyUI, public IDialogBuilderCallback {
public:
    WindowImplBase() = default;
    ~WindowImplBase() override = default;

    // The layout file, relative to the resource path.
    virtual CDuiString GetSkinFile() = 0;
    virtual void InitWindow() {}
    CControlUI* CreateControl(std::wstring_view className) override;

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Messages the window wants before the paint manager; set handled to keep them.
    virtual LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnClose(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // Caption zone of the layout, outside buttons and other active controls: HTCAPTION.
    virtual LRESULT OnNcHitTest(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnGetMinMaxInfo(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // The keys no control took (an open drop-down takes Escape first).
    virtual LRESULT OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // Escape closes the window (IDCANCEL) and is consumed; other keys are not.
    virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);

    void Notify(TNotifyUI& msg) override;
    // "click" notifications land here from Notify.
    virtual void OnClick(TNotifyUI& msg);

    CPaintManagerUI& GetPaintManager() { return m_PaintManager; }

protected:
    CPaintManagerUI m_PaintManager;
};

}  // namespace DuiLib
