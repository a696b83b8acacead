#include "program/WindowSequence.h"

#include <functional>
#include <memory>
#include <utility>

#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/TextConversion.h"
#include "program/Startup.h"
#include "toolkit/base/UiScale.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/system/ForeignWindow.h"
#include "toolkit/window/WindowFonts.h"
#include "toolkit/window/WindowPictures.h"
#include "ui/DownloadFrame.h"
#include "ui/InstallCheckDialog.h"
#include "ui/MainWindow.h"

namespace {

// `nextPictures` receives the download window's pictures, read while this window shows.
bool RunMainWindow(std::function<bool(DuiLib::HWND)> beforeInstall,
                   std::unique_ptr<DuiLib::PicturePrefetch>& nextPictures) {
    // Its fonts load while the window is made; the window takes them at its first text,
    // before its first frame.
    const auto fonts = DuiLib::WarmWindowFonts({L"MainUI.xml"});
    DuiLib::SetLargestWindow(CMainWindow::kWidth,
                             CMainWindow::kHeight + CMainWindow::kCustomPanelLeastHeight);
    // Its pictures are read while the window system makes the window and the window lays
    // itself out and is mapped; its first frame waits for those not read by then.
    auto ownPictures = DuiLib::PrefetchWindowPictures({L"MainUI.xml"});
    // The window deletes itself when it is destroyed.
    auto* window = new CMainWindow();
    window->beforeInstall = std::move(beforeInstall);
    window->afterFirstFrame = [&nextPictures, &ownPictures] {
        ownPictures.reset();
        InitTransferLibrary();
        nextPictures = CDownloadFrame::PrefetchPictures();
    };
    const bool created = window->Create(nullptr, L"Online installation",
                                        DuiLib::UI_WNDSTYLE_DIALOG, 0, 0, 0, CMainWindow::kWidth,
                                        CMainWindow::kHeight) != nullptr;
    if (!created) {
        delete window;
        std::fprintf(stderr,
                     "vcx-online-installer: the options window could not be opened "
                     "(no display, or the skin's MainUI.xml is missing)\n");
        return false;
    }
    window->CenterWindow();
    window->ShowWindow(true, true);
    window->SetForegroundWindow();
    PublishRunningWindow(DuiLib::detail::NativeWindowId(window->GetSDLWindow()));
    DuiLib::CPaintManagerUI::MessageLoop();
    return true;
}

// The download window where the options window was last, keeping its own size. Its lines
// (pages and their causes) go to the standard output, for the user who started it from a
// terminal, and to the installer log; the slides only to the terminal.
SequenceOutcome RunDownloadWindow(std::unique_ptr<DuiLib::PicturePrefetch> pictures) {
    CDownloadFrame frame;
    std::string lastPage;
    frame.SetReporter([&lastPage](const std::string& line) {
        std::printf("download window: %s\n", line.c_str());
        std::fflush(stdout);
        if (!line.starts_with("slide ")) {
            installer_log::Write("window", line);
        }
        if (!OutcomeOfPage(line).empty()) {
            lastPage = line;
        }
    });
    if (!frame.Create(nullptr, L"Online Download", DuiLib::UI_WNDSTYLE_DIALOG, 0, 0, 0,
                      CDownloadFrame::kWidth, CDownloadFrame::kHeight)) {
        std::fprintf(stderr,
                     "vcx-online-installer: the download window could not be opened "
                     "(no display, or the skin's DownloadUI.xml is missing)\n");
        return {false, "failed: the download window could not be opened"};
    }
    pictures.reset();  // the window holds what it shows
    const WindowPoint where = GetInstallPublic()->GetWindowPos();
    frame.SetWindowPos(where.x, where.y, 0, 0,
                       DuiLib::SWP_NOSIZE | DuiLib::SWP_NOZORDER | DuiLib::SWP_NOACTIVATE);
    frame.ShowWindow(true, true);
    PublishRunningWindow(DuiLib::detail::NativeWindowId(frame.GetSDLWindow()));
    DuiLib::CPaintManagerUI::MessageLoop();
    const std::string outcome = OutcomeOfPage(lastPage);
    return {true, outcome.empty() ? "ended before a result page" : outcome};
}

}  // namespace

std::string OutcomeOfPage(const std::string& pageLine) {
    if (pageLine.starts_with("finished page: ")) {
        return "installed";
    }
    for (const std::string_view failurePage : {"error page: ", "offline page: "}) {
        if (pageLine.starts_with(failurePage)) {
            return "failed: " + pageLine.substr(failurePage.size());
        }
    }
    return {};
}

SequenceOutcome RunWindowSequence() {
    CInstallPublic* state = GetInstallPublic();
    std::unique_ptr<DuiLib::PicturePrefetch> downloadPictures;
    // The question about an earlier installation comes while the options window still shows
    // behind it, owned by it, so the user sees what the question is about.
    bool earlierDeclined = false;
    const auto askAboutEarlierInstallation = [&](DuiLib::HWND owner) {
        if (!state->FindEarlierInstallationNative() && !state->FindEarlierInstallationWow64()) {
            return true;
        }
        CInstallCheckDialog dialog;
        dialog.Run(owner);
        earlierDeclined = state->GetResult() != 1;
        return !earlierDeclined;
    };
    if (!RunMainWindow(askAboutEarlierInstallation, downloadPictures)) {
        return {false, "failed: the options window could not be opened"};
    }
    if (earlierDeclined) {
        return {true, "cancelled at the question about the earlier installation"};
    }
    if (state->GetResult() != 1) {
        return {true, "cancelled in the options window"};
    }
    PrintChoices(stdout);
    std::fflush(stdout);
    installer_log::Write("choice", "installation folder " + ToUtf8(state->GetInstallPath()) +
                                       ", language " + ToUtf8(state->GetLanguage()) +
                                       ", experience programme " +
                                       (state->GetExperienceOptIn() ? "yes" : "no"));
    InitTransferLibrary();  // done after the options window's first frame, if it came
    return RunDownloadWindow(std::move(downloadPictures));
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
