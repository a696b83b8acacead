#include "toolkit/system/MessageQueue.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/StepTimes.h"
#include "toolkit/base/Diagnostics.h"
#include "toolkit/base/UiScale.h"
#include "toolkit/system/DisplayScale.h"
#include "toolkit/system/GLibDispatch.h"
#include "toolkit/system/Keys.h"
#include "toolkit/system/VanishedWindowGuard.h"
#include "toolkit/system/WindowWnd.h"
#include "toolkit/system/XConnection.h"

namespace DuiLib::detail {

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
    HWND hwnd;
    std::uintptr_t owner;
    UINT id;
    Clock::duration period;
    Clock::time_point due;
    std::function<void()> callback;
};

// What other threads may touch: the queue and the registry, under one lock.
struct Shared {
    std::mutex lock;
    std::condition_variable posted;  // wakes a loop that waits without SDL
    std::deque<Message> queue;
    std::map<std::uintptr_t, CWindowWnd*> windows;
    std::uintptr_t nextHandle = 1;
};

Shared& State() {
    static Shared shared;
    return shared;
}

// Window thread only.
std::vector<Timer>& Timers() {
    static std::vector<Timer> timers;
    return timers;
}

std::map<std::uintptr_t, UINT>& CloseCodes() {
    static std::map<std::uintptr_t, UINT> codes;
    return codes;
}

std::atomic<bool> g_videoReady{false};
std::atomic<Uint32> g_wakeEvent{0};
std::atomic<bool> g_wakePending{false};

std::uintptr_t Key(HWND hwnd) {
    return reinterpret_cast<std::uintptr_t>(hwnd);
}

void Wake() {
    if (g_videoReady.load() && !g_wakePending.exchange(true)) {
        SDL_Event event{};
        event.type = g_wakeEvent.load();
        SDL_PushEvent(&event);
    }
    State().posted.notify_one();
    WakeGLib();
}

void PostFromEvent(CWindowWnd* window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard guard(State().lock);
    State().queue.push_back({window->GetHWND(), message, wParam, lParam});
}

CWindowWnd* WindowOfEvent(Uint32 windowId) {
    SDL_Window* sdl = SDL_GetWindowFromID(windowId);
    return sdl ? static_cast<CWindowWnd*>(SDL_GetWindowData(sdl, "dui")) : nullptr;
}

void Invalidate(CWindowWnd* window) {
    if (IWindowPainter* painter = window->GetPainter()) {
        painter->Invalidate();
    }
}

void AppendCodePoints(CWindowWnd* window, const char* utf8) {
    // SDL gives UTF-8; every code point becomes one WM_CHAR.
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        char32_t cp = *p;
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        cp &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
        ++p;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) {
            cp = (cp << 6) | (*p & 0x3F);
        }
        PostFromEvent(window, WM_CHAR, static_cast<WPARAM>(cp), 1);
    }
}

// A disabled window is the owner of a modal one: touching it brings that one forward, as the
// window manager may have raised the owner over it.
void RaiseOwnedWindows(CWindowWnd* owner) {
    std::vector<CWindowWnd*> owned;
    {
        std::lock_guard guard(State().lock);
        for (auto& [handle, window] : State().windows) {
            if (window->GetOwner() == owner->GetHWND() && window->IsWindowVisible()) {
                owned.push_back(window);
            }
        }
    }
    for (CWindowWnd* window : owned) {
        window->SetForegroundWindow();
    }
}

void TranslateWindowEvent(CWindowWnd* window, const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            if (window->IsWindowEnabled()) {
                PostFromEvent(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            Invalidate(window);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            WPARAM kind = window->IsIconic()   ? SIZE_MINIMIZED
                          : window->IsZoomed() ? SIZE_MAXIMIZED
                                               : SIZE_RESTORED;
            PostFromEvent(window, WM_SIZE, kind,
                          MAKELPARAM(FromDisplay(event.data1), FromDisplay(event.data2)));
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
            PostFromEvent(window, WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case SDL_WINDOWEVENT_RESTORED: {
            RECT rc = window->GetClientRect();
            PostFromEvent(window, WM_SIZE, window->IsZoomed() ? SIZE_MAXIMIZED : SIZE_RESTORED,
                          MAKELPARAM(rc.right, rc.bottom));
            Invalidate(window);
            break;
        }
        case SDL_WINDOWEVENT_MOVED:
            PostFromEvent(window, WM_MOVE, 0,
                          MAKELPARAM(FromDisplay(event.data1), FromDisplay(event.data2)));
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!window->IsWindowEnabled()) {
                RaiseOwnedWindows(window);
            }
            PostFromEvent(window, WM_SETFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            PostFromEvent(window, WM_KILLFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_LEAVE:
            PostFromEvent(window, WM_MOUSELEAVE, 0, 0);
            break;
        default:
            break;
    }
}

void Translate(const SDL_Event& event) {
    if (event.type == g_wakeEvent.load()) {
        g_wakePending = false;
        return;
    }
    Uint32 windowId = 0;
    switch (event.type) {
        case SDL_WINDOWEVENT:
            windowId = event.window.windowID;
            break;
        case SDL_MOUSEMOTION:
            windowId = event.motion.windowID;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            windowId = event.button.windowID;
            break;
        case SDL_MOUSEWHEEL:
            windowId = event.wheel.windowID;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            windowId = event.key.windowID;
            break;
        case SDL_TEXTINPUT:
            windowId = event.text.windowID;
            break;
        default:
            return;  // SDL_QUIT among others: windows end through their own close messages
    }
    CWindowWnd* window = WindowOfEvent(windowId);
    if (!window || !window->GetHWND()) {
        return;
    }
    if (event.type == SDL_WINDOWEVENT) {
        TranslateWindowEvent(window, event.window);
        return;
    }
    // A disabled window (the owner of a modal one) takes no input.
    if (!window->IsWindowEnabled()) {
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            RaiseOwnedWindows(window);
        }
        return;
    }
    switch (event.type) {
        case SDL_MOUSEMOTION:
            PostFromEvent(window, WM_MOUSEMOVE, (event.motion.state & SDL_BUTTON_LMASK) ? 1 : 0,
                          MAKELPARAM(FromDisplay(event.motion.x), FromDisplay(event.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            LPARAM at = MAKELPARAM(FromDisplay(event.button.x), FromDisplay(event.button.y));
            WPARAM keys = KeyStateFromSdl(SDL_GetModState());
            if (event.button.button == SDL_BUTTON_LEFT) {
                UINT message = !down                          ? WM_LBUTTONUP
                               : event.button.clicks % 2 == 0 ? WM_LBUTTONDBLCLK
                                                              : WM_LBUTTONDOWN;
                PostFromEvent(window, message, keys, at);
            } else if (event.button.button == SDL_BUTTON_RIGHT) {
                PostFromEvent(window, down ? WM_RBUTTONDOWN : WM_RBUTTONUP, keys, at);
            }
            break;
        }
        case SDL_MOUSEWHEEL:
            // The event's own pointer place: by the time it is read, the pointer may be
            // elsewhere.
            PostFromEvent(
                window, WM_MOUSEWHEEL, static_cast<WPARAM>(MAKELPARAM(0, event.wheel.y * 120)),
                MAKELPARAM(FromDisplay(event.wheel.mouseX), FromDisplay(event.wheel.mouseY)));
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            WPARAM vk = VirtualKeyFromSdl(event.key.keysym.sym);
            if (vk == 0) {
                break;
            }
            LPARAM keys = KeyStateFromSdl(event.key.keysym.mod);
            if (event.type == SDL_KEYDOWN && event.key.repeat != 0) {
                keys |= KF_REPEAT;
            }
            bool alt = (keys & KF_ALTDOWN) != 0;
            UINT message = event.type == SDL_KEYDOWN ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN)
                                                     : (alt ? WM_SYSKEYUP : WM_KEYUP);
            PostFromEvent(window, message, vk, keys);
            break;
        }
        case SDL_TEXTINPUT:
            AppendCodePoints(window, event.text.text);
            break;
        default:
            break;
    }
}

void PumpSdl() {
    if (!g_videoReady.load()) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        Translate(event);
    }
}

bool PopMessage(Message& out) {
    std::lock_guard guard(State().lock);
    if (State().queue.empty()) {
        return false;
    }
    out = State().queue.front();
    State().queue.pop_front();
    return true;
}

bool FindPaint(Message& out) {
    std::vector<CWindowWnd*> windows;
    {
        std::lock_guard guard(State().lock);
        for (auto& [handle, window] : State().windows) {
            windows.push_back(window);
        }
    }
    for (CWindowWnd* window : windows) {
        IWindowPainter* painter = window->GetPainter();
        if (painter && painter->TakePaintPending()) {
            out = {window->GetHWND(), WM_PAINT, 0, 0};
            return true;
        }
    }
    return false;
}

enum class TimerRun { None, Message, Callback };

TimerRun RunDueTimer(Message& out) {
    auto& timers = Timers();
    auto now = Clock::now();
    auto due = std::min_element(timers.begin(), timers.end(),
                                [](const Timer& a, const Timer& b) { return a.due < b.due; });
    if (due == timers.end() || due->due > now) {
        return TimerRun::None;
    }
    // Periodic, without catching up on missed ticks (as WM_TIMER behaves).
    due->due = now + due->period;
    if (due->owner == 0) {
        out = {due->hwnd, WM_TIMER, due->id, 0};
        return TimerRun::Message;
    }
    std::function<void()> callback = due->callback;
    callback();
    return TimerRun::Callback;
}

// Milliseconds until the next timer, -1 when there is none.
int NextTimerDelay() {
    auto& timers = Timers();
    if (timers.empty()) {
        return -1;
    }
    auto next = std::min_element(timers.begin(), timers.end(), [](const Timer& a, const Timer& b) {
                    return a.due < b.due;
                })->due;
    auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(delay + 1, 0, 60'000));
}

// Any window's SDL window: they all share one display connection.
SDL_Window* AnySdlWindow() {
    std::lock_guard guard(State().lock);
    for (auto& [handle, window] : State().windows) {
        if (window->GetSDLWindow()) {
            return window->GetSDLWindow();
        }
    }
    return nullptr;
}

void WaitForWork(int delayMs) {
    if (GLibDispatchEnabled()) {
        XConnectionState x = g_videoReady.load() ? PrepareXWait(AnySdlWindow()) : XConnectionState{};
        WaitWithGLib(delayMs, x.fd, x.queued);
        return;
    }
    if (g_videoReady.load()) {
        SDL_Event event;
        int got = delayMs < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, delayMs);
        if (got) {
            Translate(event);
        }
        return;
    }
    std::unique_lock guard(State().lock);
    auto ready = [] { return !State().queue.empty(); };
    if (delayMs < 0) {
        State().posted.wait(guard, ready);
    } else {
        State().posted.wait_for(guard, std::chrono::milliseconds(delayMs), ready);
    }
}

}  // namespace

bool EnsureVideo() {
    if (g_videoReady.load()) {
        return true;
    }
    platform::step_times::Scope step("window system");
    // Ctrl+C and kill end the program as for any other; the toolkit has no use for SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The first click on a window that is not active still reaches its controls.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The toolkit paints in software; a GL stack for the window surface would only cost.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        ReportDiagnostic(std::string("cannot start the video system: ") + SDL_GetError());
        return false;
    }
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string(driver) == "x11") {
        GuardAgainstVanishedWindows();
    }
    g_wakeEvent = SDL_RegisterEvents(1);
    // A screen too small for the program's largest window at the asked scale gets a smaller
    // one: a control off the screen cannot be reached at all.
    SDL_Rect work{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &work) != 0) {
        work = {0, 0, 0, 0};
    }
    SetUiScale(
        FitScale(ReadDisplayScale(), work.w, work.h, LargestWindowWidth(), LargestWindowHeight()));
    SDL_StartTextInput();
    g_videoReady = true;
    return true;
}

HWND RegisterWindow(CWindowWnd* window) {
    std::lock_guard guard(State().lock);
    std::uintptr_t handle = State().nextHandle++;
    State().windows[handle] = window;
    return reinterpret_cast<HWND>(handle);
}

void UnregisterWindow(HWND hwnd) {
    {
        std::lock_guard guard(State().lock);
        State().windows.erase(Key(hwnd));
        std::erase_if(State().queue, [hwnd](const Message& m) { return m.hwnd == hwnd; });
    }
    std::erase_if(Timers(), [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

CWindowWnd* Lookup(HWND hwnd) {
    std::lock_guard guard(State().lock);
    auto found = State().windows.find(Key(hwnd));
    return found == State().windows.end() ? nullptr : found->second;
}

bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard guard(State().lock);
        if (!State().windows.contains(Key(hwnd))) {
            return false;
        }
        State().queue.push_back({hwnd, message, wParam, lParam});
    }
    Wake();
    return true;
}

void PostQuit(int code) {
    {
        std::lock_guard guard(State().lock);
        State().queue.push_back({nullptr, WM_QUIT, static_cast<WPARAM>(code), 0});
    }
    Wake();
}

void SetTimer(HWND hwnd, std::uintptr_t owner, UINT id, UINT elapseMs,
              std::function<void()> callback) {
    KillTimer(hwnd, owner, id);
    auto period = std::chrono::milliseconds(std::max<UINT>(elapseMs, 1));
    Timers().push_back({hwnd, owner, id, period, Clock::now() + period, std::move(callback)});
}

bool KillTimer(HWND hwnd, std::uintptr_t owner, UINT id) {
    return std::erase_if(Timers(), [&](const Timer& t) {
               return t.hwnd == hwnd && t.owner == owner && t.id == id;
           }) > 0;
}

void KillOwnerTimers(HWND hwnd, std::uintptr_t owner) {
    std::erase_if(Timers(), [&](const Timer& t) { return t.hwnd == hwnd && t.owner == owner; });
}

Fetch Next(Message& out, bool wait) {
    while (true) {
        DispatchGLibReady();
        PumpSdl();
        if (PopMessage(out)) {
            return out.message == WM_QUIT && out.hwnd == nullptr ? Fetch::Quit : Fetch::Message;
        }
        if (FindPaint(out)) {
            return Fetch::Message;
        }
        switch (RunDueTimer(out)) {
            case TimerRun::Message:
                return Fetch::Message;
            case TimerRun::Callback:
                continue;
            case TimerRun::None:
                break;
        }
        if (!wait) {
            return Fetch::Empty;
        }
        WaitForWork(NextTimerDelay());
    }
}

void DispatchMessage(const Message& message) {
    if (CWindowWnd* window = Lookup(message.hwnd)) {
        window->Dispatch(message.message, message.wParam, message.lParam);
    }
}

void SetCloseCode(HWND hwnd, UINT code) {
    CloseCodes()[Key(hwnd)] = code;
}

UINT TakeCloseCode(HWND hwnd) {
    auto& codes = CloseCodes();
    auto found = codes.find(Key(hwnd));
    if (found == codes.end()) {
        return 0;
    }
    UINT code = found->second;
    codes.erase(found);
    return code;
}

}  // namespace DuiLib::detail
