#include "ui/ConfirmDialog.h"

#include <cstdio>

#include "app/InstallPublic.h"
#include "ui/DragZone.h"

using namespace DuiLib;

namespace {

struct Answer {
    const wchar_t* button;
    int result;
    UINT closeCode;
};

constexpr Answer kAnswers[] = {{L"closebtn", 0, 8}, {L"Quitbtn", 1, 1}, {L"Cancelbtn", 2, 2}};
constexpr int kUnansweredResult = 0;

}  // namespace

const std::vector<std::wstring> CConfirmDialog::kTextControls = {
    L"TipTitle", L"TipstextTitle", L"Tipstext", L"Quitbtn", L"Cancelbtn"};

CConfirmDialog::CConfirmDialog(const wchar_t* className, const wchar_t* title,
                               const wchar_t* layoutFile, const wchar_t* picture, bool pictureFirst)
    : CBaseImpiEx(m_PaintManager),
      className_(className),
      title_(title),
      layoutFile_(layoutFile),
      picture_(picture),
      pictureFirst_(pictureFirst) {
    textControls = kTextControls;
}

UINT CConfirmDialog::Run(HWND owner) {
    if (!Create(owner, title_, UI_WNDSTYLE_DIALOG, 0, 0, 0, kWidth, kHeight)) {
        std::fprintf(stderr, "dialog %ls could not be opened; taken as not answered\n", className_);
        GetInstallPublic()->SetResult(kUnansweredResult);
        return 0;
    }
    if (CWindowWnd* ownerWindow = FromHandle(owner)) {
        // Centre on centre, halves rounded toward zero.
        const RECT around = ownerWindow->GetWindowRect();
        const int centreX = (around.left + around.right) / 2;
        const int centreY = (around.top + around.bottom) / 2;
        SetWindowPos(centreX - kWidth / 2, centreY - kHeight / 2, 0, 0, SWP_NOSIZE);
    } else {
        CenterWindow();
    }
    return ShowModal();
}

void CConfirmDialog::InitWindow() {
    if (pictureFirst_) {
        ShowPicture();
        ApplyTexts();
    } else {
        ApplyTexts();
        ShowPicture();
    }
    if (CControlUI* question = m_PaintManager.FindControl(L"Tipstext");
        question && !question_.empty()) {
        question->SetText(question_);
    }
}

void CConfirmDialog::ShowPicture() {
    if (CControlUI* image = m_PaintManager.FindControl(L"msg_img")) {
        image->SetBkImage(picture_);
    }
}

LRESULT CConfirmDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCLBUTTONDBLCLK) {
        return 0;
    }
    if (message == WM_CLOSE && !answered_) {
        GetInstallPublic()->SetResult(kUnansweredResult);
    }
    // The hit test, the system command and the keys go to their handlers in the base.
    return WindowImplBase::HandleMessage(message, wParam, lParam);
}

LRESULT CConfirmDialog::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool& handled) {
    handled = true;
    return DragZoneHitTest(*this, m_PaintManager, lParam, /*clickableTextDrags=*/true);
}

// Reached only when the layout marks no cancel button.
LRESULT CConfirmDialog::ResponseDefaultKeyEvent(WPARAM key) {
    if (key != VK_ESCAPE) {
        return 0;
    }
    if (!answered_) {
        answered_ = true;
        GetInstallPublic()->SetResult(kAnswers[0].result);
        Close(kAnswers[0].closeCode);
    }
    return 1;
}

void CConfirmDialog::Notify(TNotifyUI& msg) {
    if (msg.sType == L"click" && !answered_) {
        for (const Answer& answer : kAnswers) {
            if (msg.pSender->GetName() == answer.button) {
                answered_ = true;
                GetInstallPublic()->SetResult(answer.result);
                Close(answer.closeCode);
                return;
            }
        }
    }
    WindowImplBase::Notify(msg);
}
