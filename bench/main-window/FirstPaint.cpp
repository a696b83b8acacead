// Time from a process's start to its first window on the screen, for two programs in one
// binary: the installer's start-up followed by its options window (as the program runs
// them), and a trivial SDL window that fills its surface once. The runner passes its
// CLOCK_MONOTONIC reading just before the start in VCX_BENCH_LAUNCH_NS.
//
// The installer prints, one a line: "step MS NAME" for where the time to the options window
// went (the program's own step timings, and "before main" for loading the program), then
// "options MS" from the start to the options window's first paint and "cpu MS", the CPU time
// all its threads used until then, then "download MS" from the options window's close to the
// download window's first paint. The trivial window prints "options MS" and "cpu MS".
// --installer-first-frame ends the installer right after its options window's figures.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/ProcessCpuTime.h"
#include "platform/StepTimes.h"
#include "program/Startup.h"
#include "toolkit/base/UiScale.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/window/WindowFonts.h"
#include "toolkit/window/WindowPictures.h"
#include "ui/DownloadFrame.h"
#include "ui/MainWindow.h"

namespace {

long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

long long LaunchNs() {
    const char* launch = std::getenv("VCX_BENCH_LAUNCH_NS");
    static const long long start = launch ? std::atoll(launch) : NowNs();
    return start;
}

double MsSince(long long startNs) {
    return static_cast<double>(NowNs() - startNs) / 1e6;
}

long long g_mainNs = 0;
bool g_firstFrameOnly = false;
long long g_optionsClosedNs = 0;
std::vector<platform::step_times::StepTotal> g_stepsAtClose;

// The steps' time since `earlier`, as "KIND MS NAME" lines, and what no step covers.
void PrintSteps(const char* kind, double totalMs, double counted,
                const std::vector<platform::step_times::StepTotal>& earlier) {
    for (const auto& total : platform::step_times::Totals()) {
        auto own = total.own;
        for (const auto& before : earlier) {
            if (before.step == total.step) {
                own -= before.own;
            }
        }
        const double ms = std::chrono::duration<double, std::milli>(own).count();
        counted += ms;
        std::printf("%s %.3f %s\n", kind, ms, total.step.c_str());
    }
    std::printf("%s %.3f other\n", kind, totalMs - counted);
}

// "windowinit" comes just before a window's first frame is drawn; a message posted then is
// handled right after that frame was shown.
constexpr DuiLib::UINT kPainted = DuiLib::WM_USER + 200;

// The options window stays this long, the least a user takes to read it and click; what
// the program does meanwhile for the next window is not on the download figure's path.
constexpr int kShownMs = 1000;

class TimedMainWindow : public CMainWindow {
public:
    static constexpr DuiLib::UINT kCloseTimer = 77;

    void HandleTimer(DuiLib::UINT id) override {
        if (id == kCloseTimer) {
            KillTimer(kCloseTimer);
            PostMessage(DuiLib::WM_CLOSE);
            return;
        }
        CMainWindow::HandleTimer(id);
    }
    void Notify(DuiLib::TNotifyUI& msg) override {
        if (msg.sType == L"windowinit") {
            PostMessage(kPainted);
        }
        CMainWindow::Notify(msg);
    }
    DuiLib::LRESULT HandleMessage(DuiLib::UINT message, DuiLib::WPARAM wParam,
                                  DuiLib::LPARAM lParam) override {
        if (message == kPainted) {
            const double ms = MsSince(LaunchNs());
            const double beforeMain = static_cast<double>(g_mainNs - LaunchNs()) / 1e6;
            std::printf("step %.3f before main\n", beforeMain);
            PrintSteps("step", ms, beforeMain, {});
            std::printf("options %.3f\ncpu %.3f\n", ms, platform::ProcessCpuSeconds() * 1e3);
            std::fflush(stdout);
            if (g_firstFrameOnly) {
                std::_Exit(0);  // nothing after the first frame is measured
            }
            SetTimer(kCloseTimer, kShownMs);
            return 0;
        }
        if (message == DuiLib::WM_CLOSE) {
            g_optionsClosedNs = NowNs();
            g_stepsAtClose = platform::step_times::Totals();
        }
        return CMainWindow::HandleMessage(message, wParam, lParam);
    }
};

class TimedDownloadFrame : public CDownloadFrame {
public:
    void Notify(DuiLib::TNotifyUI& msg) override {
        if (msg.sType == L"windowinit") {
            PostMessage(kPainted);
        }
        CDownloadFrame::Notify(msg);
    }
    DuiLib::LRESULT HandleMessage(DuiLib::UINT message, DuiLib::WPARAM wParam,
                                  DuiLib::LPARAM lParam) override {
        if (message == kPainted) {
            const double ms = MsSince(g_optionsClosedNs);
            PrintSteps("download-step", ms, 0.0, g_stepsAtClose);
            std::printf("download %.3f\n", ms);
            std::fflush(stdout);
            PostMessage(DuiLib::WM_CLOSE);
            return 0;
        }
        return CDownloadFrame::HandleMessage(message, wParam, lParam);
    }
};

// The options window, then the download window, as the program opens them.
int RunInstaller() {
    if (!RunStartup()) {
        std::fprintf(stderr, "another instance runs\n");
        return 1;
    }
    const auto fonts = DuiLib::WarmWindowFonts({L"MainUI.xml"});
    DuiLib::SetLargestWindow(CMainWindow::kWidth,
                             CMainWindow::kHeight + CMainWindow::kCustomPanelLeastHeight);
    auto ownPictures = DuiLib::PrefetchWindowPictures({L"MainUI.xml"});
    std::unique_ptr<DuiLib::PicturePrefetch> downloadPictures;
    auto* window = new TimedMainWindow();
    window->afterFirstFrame = [&downloadPictures, &ownPictures] {
        ownPictures.reset();
        InitTransferLibrary();
        downloadPictures = CDownloadFrame::PrefetchPictures();
    };
    const bool created =
        window->Create(nullptr, L"Online installation", DuiLib::UI_WNDSTYLE_DIALOG, 0, 0, 0,
                       CMainWindow::kWidth, CMainWindow::kHeight) != nullptr;
    if (!created) {
        delete window;
        return 1;
    }
    window->CenterWindow();
    window->ShowWindow(true, true);
    DuiLib::CPaintManagerUI::MessageLoop();
    int status = 0;
    {
        TimedDownloadFrame frame;
        if (frame.Create(nullptr, L"Online Download", DuiLib::UI_WNDSTYLE_DIALOG, 0, 0, 0,
                         CDownloadFrame::kWidth, CDownloadFrame::kHeight)) {
            downloadPictures.reset();
            frame.ShowWindow(true, true);
            DuiLib::CPaintManagerUI::MessageLoop();
        } else {
            status = 1;
        }
    }
    RunTeardown();
    return status;
}

int RunTrivialSdl() {
    // The software frame buffer the toolkit uses too: without it SDL brings up OpenGL first.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return 1;
    }
    // As large as the options window at the scale the runner asks the installer for.
    const char* scaleText = std::getenv("VCX_UI_SCALE");
    const double scale = scaleText ? std::max(std::atof(scaleText), 1.0) : 1.0;
    SDL_Window* window = SDL_CreateWindow("trivial", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          static_cast<int>(650 * scale),
                                          static_cast<int>(520 * scale), SDL_WINDOW_BORDERLESS);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) {
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 40, 30, 90));
    SDL_UpdateWindowSurface(window);
    std::printf("options %.3f\ncpu %.3f\n", MsSince(LaunchNs()),
                platform::ProcessCpuSeconds() * 1e3);
    std::fflush(stdout);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    g_mainNs = NowNs();
    LaunchNs();
    if (argc == 2 && std::strcmp(argv[1], "--installer") == 0) {
        return RunInstaller();
    }
    if (argc == 2 && std::strcmp(argv[1], "--installer-first-frame") == 0) {
        g_firstFrameOnly = true;
        return RunInstaller();
    }
    if (argc == 2 && std::strcmp(argv[1], "--trivial-sdl") == 0) {
        return RunTrivialSdl();
    }
    std::fprintf(stderr,
                 "usage: main-window-first-paint --installer|--installer-first-frame|"
                 "--trivial-sdl\n");
    return 2;
}
