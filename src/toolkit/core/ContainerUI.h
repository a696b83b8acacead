#pragma once

#include <memory>
#include <vector>

#include "toolkit/core/ControlUI.h"

namespace DuiLib {

// A control with children. The container owns them; each child knows its parent. Children in
// the flow all get the inner rectangle; float children go where their `pos` says.
class CContainerUI : public CControlUI {
public:
    CContainerUI();
    ~CContainerUI() override;

    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;

    int GetCount() const { return static_cast<int>(items_.size()); }
    // Null when the index is out of range.
    CControlUI* GetItemAt(int index) const;
    // -1 when the control is not a child.
    int GetItemIndex(CControlUI* control) const;
    // Take ownership of a control created with new; false (and the control deleted) when it
    // is null.
    bool Add(CControlUI* control);
    bool Add(std::unique_ptr<CControlUI> control);
    // An index outside 0..count appends.
    bool AddAt(CControlUI* control, int index);
    bool AddAt(std::unique_ptr<CControlUI> control, int index);
    // Removes and deletes the child; false when it is not a child.
    bool Remove(CControlUI* control);
    bool RemoveAt(int index);
    void RemoveAll();

    const RECT& GetInset() const { return inset_; }
    void SetInset(RECT inset);
    int GetChildPadding() const { return childPadding_; }
    void SetChildPadding(int padding);

    void SetAttribute(std::wstring_view name, std::wstring_view value) override;
    // The keyboard focus went to a control inside this one: a container that scrolls brings
    // it into view.
    virtual void RevealChild(CControlUI* /*descendant*/) {}
    void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
    void SetInternVisible(bool visible = true) override;
    void SetEnabled(bool enabled = true) override;
    void Place(const RECT& rc) override;
    CControlUI* FindControlAt(POINT pt) override;
    CControlUI* FindControlByName(std::wstring_view name) override;
    void DoPaint(cairo_t* dc, const RECT& paint) override;

protected:
    // Places the children in the flow inside the inner rectangle.
    virtual void LayoutChildren(const RECT& inner);
    // Places one float child relative to this container.
    void PlaceFloat(CControlUI* child);
    RECT InnerRect() const;
    // Whether the children are shown inside this control (a combo keeps its items for its
    // drop-down list instead).
    virtual bool ShowsChildren() const { return true; }
    // After a child was inserted at / removed from an index (lists keep their selection).
    virtual void ItemAdded(int /*index*/) {}
    virtual void ItemRemoved(int /*index*/) {}
    // Children in the flow stacked along one axis (the two layouts).
    void LayoutLine(const RECT& inner, bool vertical);

    std::vector<std::unique_ptr<CControlUI>> items_;

private:
    RECT inset_;
    int childPadding_ = 0;
};

}  // namespace DuiLib
