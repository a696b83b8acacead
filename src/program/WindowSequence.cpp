#include "program/WindowSequence.h"

#include "app/InstallPublic.h"
#include "app/TextConversion.h"
#include "toolkit/core/PaintManagerUI.h"
#include "ui/DownloadFrame.h"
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

// The download window where the options window was last, keeping its own size. Its lines
// (pages and their causes) go to the standard output, for the user who started it from a
// terminal.
bool RunDownloadWindow() {
    CDownloadFrame frame;
    frame.SetReporter([](const std::string& line) {
        std::printf("download window: %s\n", line.c_str());
        std::fflush(stdout);
    });
    if (!frame.Create(nullptr, L"Online Download", DuiLib::UI_WNDSTYLE_DIALOG, 0, 0, 0,
                      CDownloadFrame::kWidth, CDownloadFrame::kHeight)) {
        std::fprintf(stderr,
                     "vcx-online-installer: the download window could not be opened "
                     "(no display, or the skin's DownloadUI.xml is missing)\n");
        return false;
    }
    const WindowPoint where = GetInstallPublic()->GetWindowPos();
    frame.SetWindowPos(where.x, where.y, 0, 0,
                       DuiLib::SWP_NOSIZE | DuiLib::SWP_NOZORDER | DuiLib::SWP_NOACTIVATE);
    frame.ShowWindow(true, true);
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
    PrintChoices(stdout);
    std::fflush(stdout);
    if (state->FindEarlierInstallationNative() || state->FindEarlierInstallationWow64()) {
        CInstallCheckDialog dialog;
        dialog.Run(nullptr);
        if (state->GetResult() != 1) {
            return true;
        }
    }
    return RunDownloadWindow();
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
