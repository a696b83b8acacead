#pragma once

#include <functional>
#include <optional>

#include "toolkit/core/AttributeValue.h"
#include "toolkit/core/ContainerUI.h"
#include "toolkit/core/ScrollBar.h"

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

// What items ask of the list or combo that holds them.
class IListOwnerUI {
public:
    virtual ~IListOwnerUI() = default;
    virtual void ItemClicked(CControlUI* item, bool doubleClick) = 0;
    virtual const ListItemLook& GetItemLook() const = 0;
};

// Keeps one selected index of a container's items in step with inserts and removals.
class ItemSelection {
public:
    int Current() const { return current_; }
    // Marks the item selected (and the old one not); false when out of range.
    bool Select(CContainerUI& items, int index);
    // Select, then (only when the selection changed) the focus when asked, `reveal` and
    // "itemselect" from the owner with wParam the new index and lParam the old one.
    bool SelectAndNotify(CContainerUI& owner, int index, bool takeFocus,
                         const std::function<void(int)>& reveal);
    void Added(CContainerUI& items, int index);
    void Removed(int index);

private:
    int current_ = -1;
};

// Where a navigation key (Up, Down, Home, End, Page Up, Page Down) takes the selection among
// `count` items, `page` rows at a time; nothing for other keys. -1 when there are no items.
std::optional<int> NavigateIndex(WPARAM vk, int current, int count, int page);

// The layout attributes of the item look ("itemheight", "itemfont", ...); false when the
// name is not one of them.
bool SetItemLookAttribute(ListItemLook& look, const AttributeValue& attribute);

// A vertical, scrolling list of CListLabelElementUI items with one selected item.
// "itemselect" when the selection changes, "itemactivate" on a double click or Enter.
class CListUI : public CContainerUI, public IListOwnerUI {
public:
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;
    void SetAttribute(std::wstring_view name, std::wstring_view value) override;
    bool WantsFocus() const override { return true; }

    int GetCurSel() const { return selection_.Current(); }
    // -1 clears the selection; false when the index is out of range.
    bool SelectItem(int index, bool takeFocus = false);
    void EnsureVisible(int index);
    int GetScrollOffset() const { return scroll_; }
    // The scroll bar is over the items' right edge: there the pointer reaches the list.
    CControlUI* FindControlAt(POINT pt) override;
    // Items are laid out in their own rows; the list then owns the selection state and its
    // scroll bar (wheel, thumb drag, paging in the track).
    void DoEvent(TEventUI& event) override;
    void ItemClicked(CControlUI* item, bool doubleClick) override;
    const ListItemLook& GetItemLook() const override { return itemLook_; }
    // The items, and a scroll bar when they do not all fit.
    void DoPaint(cairo_t* dc, const RECT& paint) override;

protected:
    void LayoutChildren(const RECT& inner) override;
    void ItemAdded(int index) override { selection_.Added(*this, index); }
    void ItemRemoved(int index) override { selection_.Removed(index); }

private:
    int ContentHeight() const;
    void ScrollTo(int offset);

    ItemSelection selection_;
    int scroll_ = 0;
    ScrollBarDrag scrollBar_;
    ListItemLook itemLook_;
};

}  // namespace DuiLib
