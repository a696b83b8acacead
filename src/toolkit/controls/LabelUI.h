#pragma once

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

// A label that reports "click": the links of a sentence.
class CTextUI : public CLabelUI {
public:
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;

protected:
    void OnClick() override;
};

}  // namespace DuiLib
