#pragma once

#include "toolkit/controls/KeyPress.h"
#include "toolkit/core/ControlUI.h"

namespace DuiLib {

// Text in a box.
class CLabelUI : public CControlUI {
public:
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;

protected:
    void PaintContent(cairo_t* dc) override;
};

// A label that reports "click": the links of a sentence. Tab stops at it; Enter and Space
// click it as they do a button.
class CTextUI : public CLabelUI {
public:
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;
    bool WantsFocus() const override { return true; }
    UIPointer DefaultPointer() const override { return UIPointer::Hand; }
    bool Activate() override;
    void DoEvent(TEventUI& event) override;

protected:
    void OnClick() override;

private:
    KeyPress keys_;
};

}  // namespace DuiLib
