// Time from a process's start to its first window on the screen, for two programs in one
// binary: the installer's start-up followed by its options window (as the program runs
// them), and a trivial SDL window that fills its surface once. The runner passes its
// CLOCK_MONOTONIC reading just before the start in VCX_BENCH_LAUNCH_NS; this prints the
// milliseconds from there to the first paint and exits.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "program/Startup.h"
#include "toolkit/core/PaintManagerUI.h"
#include "ui/MainWindow.h"

namespace {

long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void PrintSinceLaunch() {
    const char* launch = std::getenv("VCX_BENCH_LAUNCH_NS");
    const long long start = launch ? std::atoll(launch) : NowNs();
    std::printf("%.3f\n", static_cast<double>(NowNs() - start) / 1e6);
    std::fflush(stdout);
}

// The options window. "windowinit" comes just before the first frame is drawn; a message
// posted then is handled right after that frame was shown.
class TimedMainWindow : public CMainWindow {
public:
    static constexpr DuiLib::UINT kPainted = DuiLib::WM_USER + 200;

    void Notify(DuiLib::TNotifyUI& msg) override {
        if (msg.sType == L"windowinit") {
            PostMessage(kPainted);
        }
        CMainWindow::Notify(msg);
    }
    DuiLib::LRESULT HandleMessage(DuiLib::UINT message, DuiLib::WPARAM wParam,
                                  DuiLib::LPARAM lParam) override {
        if (message == kPainted) {
            PrintSinceLaunch();
            PostMessage(DuiLib::WM_CLOSE);
            return 0;
        }
        return CMainWindow::HandleMessage(message, wParam, lParam);
    }
};

int RunInstaller() {
    if (!RunStartup()) {
        std::fprintf(stderr, "another instance runs\n");
        return 1;
    }
    auto* window = new TimedMainWindow();
    if (!window->Create(nullptr, L"Online installation", DuiLib::UI_WNDSTYLE_DIALOG, 0, 0, 0,
                        CMainWindow::kWidth, CMainWindow::kHeight)) {
        delete window;
        return 1;
    }
    window->CenterWindow();
    window->ShowWindow(true, true);
    DuiLib::CPaintManagerUI::MessageLoop();
    RunTeardown();
    return 0;
}

int RunTrivialSdl() {
    // The software frame buffer the toolkit uses too: without it SDL brings up OpenGL first.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("trivial", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          650, 520, SDL_WINDOW_BORDERLESS);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) {
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 40, 30, 90));
    SDL_UpdateWindowSurface(window);
    PrintSinceLaunch();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--installer") == 0) {
        return RunInstaller();
    }
    if (argc == 2 && std::strcmp(argv[1], "--trivial-sdl") == 0) {
        return RunTrivialSdl();
    }
    std::fprintf(stderr, "usage: main-window-first-paint --installer|--trivial-sdl\n");
    return 2;
}
