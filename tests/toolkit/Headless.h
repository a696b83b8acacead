#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/UIlib.h"
#include "toolkit/base/Utf.h"
#include "toolkit/system/TestInput.h"

// Windows in these tests run on SDL's offscreen driver: no display, same event path.
namespace headless {

using namespace DuiLib;

inline const bool kOffscreen = [] {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return true;
}();

// Pumps the loop until the condition holds; false after five seconds.
inline bool PumpUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        DuiLib::CPaintManagerUI::PumpMessages();
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline void Pump() {
    DuiLib::CPaintManagerUI::PumpMessages();
}

// The notifications that keys gave: window set-up and focus loss left out.
inline std::vector<std::string> KeyNotes(const std::vector<std::string>& notes) {
    std::vector<std::string> kept;
    for (const std::string& note : notes) {
        if (note.rfind("windowinit:", 0) != 0 && note.rfind("killfocus:", 0) != 0) {
            kept.push_back(note);
        }
    }
    return kept;
}

// One stroke of a scripted key sequence: a whole press, or one half of it, or a repeat.
enum class Stroke { Press, Down, Repeat, Up };

struct Step {
    DuiLib::WPARAM vk;
    DuiLib::LPARAM keys = 0;
    Stroke stroke = Stroke::Press;
};

inline void Send(DuiLib::HWND hwnd, const Step& step) {
    switch (step.stroke) {
        case Stroke::Press:
            DuiLib::TestInput::Key(hwnd, step.vk, step.keys);
            break;
        case Stroke::Down:
            DuiLib::TestInput::KeyDown(hwnd, step.vk, step.keys);
            break;
        case Stroke::Repeat:
            DuiLib::TestInput::KeyDown(hwnd, step.vk, step.keys | DuiLib::KF_REPEAT);
            break;
        case Stroke::Up:
            DuiLib::TestInput::KeyUp(hwnd, step.vk, step.keys);
            break;
    }
    Pump();
}

// A window built from layout text that records what reaches it.
class TestWindow : public DuiLib::WindowImplBase {
public:
    explicit TestWindow(std::wstring layout) : layout_(std::move(layout)) {}

    const wchar_t* GetWindowClassName() const override { return L"TestWindow"; }
    DuiLib::CDuiString GetSkinFile() override { return layout_; }

    void Notify(DuiLib::TNotifyUI& msg) override {
        notes.push_back(DuiLib::Narrow(msg.sType) + ":" + DuiLib::Narrow(msg.pSender->GetName()));
        senders.push_back(msg.pSender);
        if (onNotify) {
            onNotify(msg);
        }
        DuiLib::WindowImplBase::Notify(msg);
    }

    LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                bool& handled) override {
        handled = false;
        if (message == DuiLib::WM_TIMER) {
            timers.push_back(static_cast<int>(wParam));
            if (onTimer) {
                onTimer(static_cast<int>(wParam));
            }
            handled = true;
        } else if (message >= DuiLib::WM_USER) {
            posted.push_back({wParam, lParam});
            postedOnThread.push_back(std::this_thread::get_id());
            handled = true;
        }
        return 0;
    }

    void OnFinalMessage(DuiLib::HWND) override { finalMessage = true; }

    HWND Open(int cx = 320, int cy = 240, DuiLib::HWND owner = nullptr) {
        HWND hwnd = Create(owner, L"Test window", DuiLib::UI_WNDSTYLE_DIALOG, 0, 0, 0, cx, cy);
        if (hwnd) {
            ShowWindow(true, true);
            Pump();
        }
        return hwnd;
    }

    DuiLib::CControlUI* Find(const wchar_t* name) { return m_PaintManager.FindControl(name); }
    DuiLib::POINT Center(const wchar_t* name) {
        DuiLib::RECT rc = Find(name)->GetPos();
        return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    void Click(const wchar_t* name) {
        DuiLib::POINT p = Center(name);
        DuiLib::TestInput::Click(GetHWND(), p.x, p.y);
        Pump();
    }
    bool Noted(const std::string& note) const {
        for (const auto& n : notes) {
            if (n == note) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> notes;
    std::vector<DuiLib::CControlUI*> senders;
    std::vector<int> timers;
    std::vector<std::pair<WPARAM, LPARAM>> posted;
    std::vector<std::thread::id> postedOnThread;
    std::function<void(DuiLib::TNotifyUI&)> onNotify;
    std::function<void(int)> onTimer;
    bool finalMessage = false;

private:
    std::wstring layout_;
};

}  // namespace headless
