#pragma once

#include <string>
#include <vector>

#include "toolkit/controls/ButtonUI.h"

namespace DuiLib {

// A button with a selected state. A click (or Space) notifies "click" first and then changes
// the state ("selectchanged"); options of one group select one another out.
class COptionUI : public CButtonUI {
public:
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;
    void SetAttribute(std::wstring_view name, std::wstring_view value) override;

    bool IsSelected() const { return (GetState() & UISTATE_SELECTED) != 0; }
    // Changes the state; "selectchanged" when it changed and `notify` is set.
    virtual void Selected(bool selected, bool notify = true);
    const std::wstring& GetGroup() const { return group_; }
    void SetGroup(std::wstring group) { group_ = std::move(group); }
    // Arrow keys move to the next option of the group and select it.
    void DoEvent(TEventUI& event) override;
    // Tab enters a group at its selected option (arrows move inside it).
    bool IsTabStop() const override;

protected:
    void OnClick() override;
    bool EnterClicks() const override { return false; }

private:
    // The visible, enabled options of this one's group among its siblings, this one included.
    std::vector<COptionUI*> GroupMembers() const;

    std::wstring group_;
};

// An option that toggles on every click.
class CCheckBoxUI : public COptionUI {
public:
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;
    bool GetCheck() const { return IsSelected(); }
    void SetCheck(bool check, bool notify = true) { Selected(check, notify); }
};

}  // namespace DuiLib
