#include "program/WindowSequence.h"

#include "app/InstallPublic.h"
#include "app/TextConversion.h"
#include "toolkit/core/PaintManagerUI.h"
#include "ui/InstallCheckDialog.h"
#include "ui/MainWindow.h"

namespace {

bool RunMainWindow() {
    // The window deletes itself when it is destroyed.
    auto* window = new CMainWindow();
    if (!window->Create(nullptr, L"Online installation", DuiLib::UI_WNDSTYLE_DIALOG, 0, 0, 0,
                        CMainWindow::kWidth, CMainWindow::kHeight)) {
        delete window;
        std::fprintf(stderr,
                     "vcx-online-installer: the options window could not be opened "
                     "(no display, or the skin's MainUI.xml is missing)\n");
        return false;
    }
    window->CenterWindow();
    window->ShowWindow(true, true);
    window->SetForegroundWindow();
    DuiLib::CPaintManagerUI::MessageLoop();
    return true;
}

}  // namespace

bool RunWindowSequence() {
    CInstallPublic* state = GetInstallPublic();
    if (!RunMainWindow()) {
        return false;
    }
    if (state->GetResult() != 1) {
        return true;
    }
    if (state->FindEarlierInstallationNative() || state->FindEarlierInstallationWow64()) {
        CInstallCheckDialog dialog;
        dialog.Run(nullptr);
    }
    return true;
}

void PrintChoices(std::FILE* out) {
    const CInstallPublic* state = GetInstallPublic();
    std::fprintf(out, "Chosen\n");
    std::fprintf(out, "  %-22s %s\n", "installation folder",
                 ToUtf8(state->GetInstallPath()).c_str());
    std::fprintf(out, "  %-22s %s\n", "language", ToUtf8(state->GetLanguage()).c_str());
    std::fprintf(out, "  %-22s %s\n", "experience programme",
                 state->GetExperienceOptIn() ? "yes" : "no");
}
