#pragma once

#include "toolkit/core/ContainerUI.h"

namespace DuiLib {

// Children stacked top to bottom; fixed heights first, the rest shared equally.
class CVerticalLayoutUI : public CContainerUI {
public:
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;

protected:
    void LayoutChildren(const RECT& inner) override;
};

}  // namespace DuiLib
