#pragma once

#include "toolkit/core/ContainerUI.h"

namespace DuiLib {

// Children side by side, left to right; fixed widths first, the rest shared equally.
class CHorizontalLayoutUI : public CContainerUI {
public:
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;

protected:
    void LayoutChildren(const RECT& inner) override;
};

}  // namespace DuiLib
