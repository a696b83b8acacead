#pragma once

#include "toolkit/controls/LabelUI.h"

namespace DuiLib {

// A push button: normal, hot, pushed, focused and disabled looks; "click" on release.
class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;
    void SetAttribute(std::wstring_view name, std::wstring_view value) override;
    bool WantsFocus() const override { return true; }
    void DoEvent(TEventUI& event) override;

protected:
    void OnClick() override;
};

}  // namespace DuiLib
