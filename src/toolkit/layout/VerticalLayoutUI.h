#pragma once

#include "toolkit/core/ContainerUI.h"
#include "toolkit/core/ScrollBar.h"

namespace DuiLib {

// Children stacked top to bottom; fixed heights first, the rest shared equally. With the
// layout's `vscroll`, children that do not fit keep their heights and the layout scrolls
// them: the wheel, a thin scroll bar (thumb drag, track pages) and the keyboard focus moving
// to a child out of view.
class CVerticalLayoutUI : public CContainerUI {
public:
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;
    void SetAttribute(std::wstring_view name, std::wstring_view value) override;

    int GetScrollOffset() const { return scroll_; }
    void RevealChild(CControlUI* descendant) override;
    // Outside the inset (where scrolled children are cut off) and on the bar, the pointer
    // reaches the layout itself.
    CControlUI* FindControlAt(POINT pt) override;
    void DoEvent(TEventUI& event) override;
    void DoPaint(cairo_t* dc, const RECT& paint) override;

protected:
    void LayoutChildren(const RECT& inner) override;

private:
    // The height the children in the flow ask for, paddings included.
    int ContentHeight() const;
    bool Scrolls() const;
    void ScrollTo(int offset);

    bool vscroll_ = false;
    int scroll_ = 0;
    ScrollBarDrag scrollBar_;
};

}  // namespace DuiLib
