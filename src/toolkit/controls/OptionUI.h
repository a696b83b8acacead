#pragma once

#include <string>

#include "toolkit/controls/ButtonUI.h"

namespace DuiLib {

// A button with a selected state. A click notifies "click" first and then changes the
// state ("selectchanged"); options of one group select one another out.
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

protected:
    void OnClick() override;

private:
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
