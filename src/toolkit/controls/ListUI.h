#pragma once

#include "toolkit/core/ContainerUI.h"

namespace DuiLib {

// An item of a list or a combo: a line of text with a user-data string.
class CListLabelElementUI : public CControlUI {
public:
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;
    void SetAttribute(std::wstring_view name, std::wstring_view value) override;
    bool IsSelected() const { return (GetState() & UISTATE_SELECTED) != 0; }
    void SetSelectedState(bool selected) { SetStateBit(UISTATE_SELECTED, selected); }
    bool InitiallySelected() const { return initiallySelected_; }
    void DoEvent(TEventUI& event) override;

protected:
    void PaintContent(cairo_t* dc) override;

private:
    bool initiallySelected_ = false;
};

// The look of list items, shared by a list and a combo's drop-down.
struct ListItemLook {
    int itemHeight = 24;
    int font = -1;
    DWORDCOLOR textColor = 0xFF202020;
    DWORDCOLOR hotBkColor = 0xFFE8F0FE;
    DWORDCOLOR selectedBkColor = 0xFFC9DDFC;
    DWORDCOLOR selectedTextColor = 0xFF000000;
    RECT textPadding{6, 0, 6, 0};
};

// A vertical, scrolling list of CListLabelElementUI items with one selected item.
// "itemselect" when the selection changes, "itemactivate" on a double click or Enter.
class CListUI : public CContainerUI {
public:
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;
    void SetAttribute(std::wstring_view name, std::wstring_view value) override;
    bool WantsFocus() const override { return true; }

    int GetCurSel() const { return curSel_; }
    // -1 clears the selection; false when the index is out of range.
    bool SelectItem(int index, bool takeFocus = false);
    ListItemLook& ItemLook() { return itemLook_; }
    void EnsureVisible(int index);
    int GetScrollOffset() const { return scroll_; }
    // Items are laid out in their own rows; the list then owns the selection state.
    void DoEvent(TEventUI& event) override;
    // Called by items on a click or double click.
    virtual void ItemClicked(CControlUI* item, bool doubleClick);

protected:
    void LayoutChildren(const RECT& inner) override;

private:
    int curSel_ = -1;
    int scroll_ = 0;
    ListItemLook itemLook_;
};

}  // namespace DuiLib
