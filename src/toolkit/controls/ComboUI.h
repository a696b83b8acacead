#pragma once

#include <memory>

#include "toolkit/controls/ListUI.h"

namespace DuiLib {

// A closed box showing the selected item and a drop-down list of its items (its children,
// CListLabelElementUI). "itemselect" when the selection changes, by mouse, keys or the
// program.
class CComboUI : public CContainerUI, public IListOwnerUI {
public:
    CComboUI();
    ~CComboUI() override;
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;
    void SetAttribute(std::wstring_view name, std::wstring_view value) override;
    bool WantsFocus() const override { return true; }

    // The selected item's text ("" when none).
    std::wstring GetText() const override;
    int GetCurSel() const { return selection_.Current(); }
    // Selects an item (-1: none); false when the index is out of range. The focus moves to
    // the combo only when `takeFocus` is set.
    bool SelectItem(int index, bool takeFocus = false);
    bool IsDropped() const { return dropped_; }
    void OpenDropDown();
    void CloseDropDown();

    void DoEvent(TEventUI& event) override;
    void OnPopupDismissed() override;
    void ItemClicked(CControlUI* item, bool doubleClick) override;
    const ListItemLook& GetItemLook() const override { return itemLook_; }

protected:
    void PaintContent(cairo_t* dc) override;
    bool ShowsChildren() const override { return false; }
    void LayoutChildren(const RECT&) override {}
    void ItemAdded(int index) override { selection_.Added(*this, index); }
    void ItemRemoved(int index) override;

private:
    class DropList;
    bool KeyDown(WPARAM vk, LPARAM keys);
    ItemSelection selection_;
    bool dropped_ = false;
    int dropHeight_ = 200;
    DWORDCOLOR dropBkColor_ = 0xFFFFFFFF;
    DWORDCOLOR dropBorderColor_ = 0xFF9AA5B1;
    DWORDCOLOR arrowColor_ = 0xFF505A64;
    ListItemLook itemLook_;
    std::unique_ptr<DropList> dropList_;
};

}  // namespace DuiLib
