#pragma once

#include "toolkit/controls/KeyPress.h"
#include "toolkit/controls/LabelUI.h"

namespace DuiLib {

// A push button: normal, hot, pushed, focused and disabled looks; "click" on release, of the
// mouse or of Space; Enter clicks at once.
class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;
    void SetAttribute(std::wstring_view name, std::wstring_view value) override;
    bool WantsFocus() const override { return true; }
    bool Activate() override;
    void DoEvent(TEventUI& event) override;

protected:
    void OnClick() override;
    // Whether Enter on the focused control clicks it (options leave it to the window).
    virtual bool EnterClicks() const { return true; }

private:
    KeyPress keys_;
};

}  // namespace DuiLib
