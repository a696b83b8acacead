#pragma once

#include <string>
#include <vector>

#include "toolkit/window/WindowImplBase.h"
#include "ui/BaseImpi.h"

// The design the three confirmation dialogs share: a modal window built from its own layout
// that answers through the installer state's `result` and closes:
//
//   "closebtn" -> result 0, close code 8
//   "Quitbtn"  -> result 1, close code 1
//   "Cancelbtn"-> result 2, close code 2
//
// Escape presses the layout's cancel button ("No", or the close button where "No" would
// still act), never the one that goes ahead; a layout without one answers like "closebtn".
// A dialog dismissed any other way (the window manager's close, Alt+F4) answers like
// "closebtn" too: leaving a question unanswered must never count as agreeing to it.
class CConfirmDialog : public DuiLib::WindowImplBase, public CBaseImpiEx {
public:
    // The names whose text every dialog translates.
    static const std::vector<std::wstring> kTextControls;
    static constexpr int kWidth = 454;
    static constexpr int kHeight = 242;

    // Runs the dialog modally: owned by `owner` and centred on it, or centred on the screen
    // without one. Returns the close code (0 when the dialog could not be created).
    DuiLib::UINT Run(DuiLib::HWND owner);
    // Shows `text` (already translated) as the question instead of the layout's, for a
    // caller whose situation the layout's sentence does not describe. Before Run.
    void SetQuestion(std::wstring text) { question_ = std::move(text); }

    DuiLib::LRESULT HandleMessage(DuiLib::UINT message, DuiLib::WPARAM wParam,
                                  DuiLib::LPARAM lParam) override;
    DuiLib::LRESULT OnNcHitTest(DuiLib::UINT message, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                bool& handled) override;
    DuiLib::LRESULT ResponseDefaultKeyEvent(DuiLib::WPARAM key) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    void OnFinalMessage(DuiLib::HWND) override {}
    const wchar_t* GetWindowClassName() const override { return className_; }
    DuiLib::CDuiString GetSkinFile() override { return layoutFile_; }

protected:
    // `picture` is the background of "msg_img"; `pictureFirst` sets it before the texts.
    // `title` is the window's title, which the window manager and the tests see.
    CConfirmDialog(const wchar_t* className, const wchar_t* title, const wchar_t* layoutFile,
                   const wchar_t* picture, bool pictureFirst);

    void InitWindow() override;

private:
    void ShowPicture();

    const wchar_t* className_;
    const wchar_t* title_;
    const wchar_t* layoutFile_;
    const wchar_t* picture_;
    bool pictureFirst_;
    bool answered_ = false;
    std::wstring question_;
};
