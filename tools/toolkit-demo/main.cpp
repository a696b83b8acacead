// Opens a window from a sample layout with every control kind. Notifications and window
// messages are printed on standard output, one per line, so a script can drive the window
// with xdotool and follow what happened.
//
//   toolkit-demo [--skin DIR] [--layout FILE.xml] [--render FILE.png]
//
// --layout opens any layout of the skin folder instead of the demo's own (the installer's
// windows, for the keyboard and scaling tests): its notifications are printed the same way.
// --render paints the window once into a PNG and exits (works with SDL_VIDEODRIVER=offscreen).

#include <cairo.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "toolkit/UIlib.h"
#include "toolkit/base/Utf.h"

using namespace DuiLib;

namespace {

constexpr UINT kPostedFromThread = WM_USER + 101;
constexpr UINT kTickTimer = 1;

void Print(const std::string& line) {
    std::cout << line << std::endl;
}

void PrintRects(CPaintManagerUI& manager, const std::string& prefix,
                std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names) {
        if (CControlUI* control = manager.FindControl(name)) {
            const RECT& rc = control->GetPos();
            Print(prefix + " " + Narrow(name) + " " + std::to_string(rc.left) + " " +
                  std::to_string(rc.top) + " " + std::to_string(rc.right) + " " +
                  std::to_string(rc.bottom));
        }
    }
}

// A custom control class, made through IDialogBuilderCallback: a coloured disc.
class CSwatchUI : public CControlUI {
public:
    std::wstring GetClass() const override { return L"SwatchUI"; }

protected:
    void PaintContent(cairo_t* dc) override {
        const RECT& rc = GetPos();
        double r = std::min(rc.Width(), rc.Height()) / 2.0 - 2;
        cairo_arc(dc, rc.left + rc.Width() / 2.0, rc.top + rc.Height() / 2.0, r, 0, 2 * M_PI);
        cairo_set_source_rgb(dc, 0.18, 0.49, 0.96);
        cairo_fill(dc);
    }
};

class CDemoDialog : public WindowImplBase {
public:
    const wchar_t* GetWindowClassName() const override { return L"ToolkitDemoDialog"; }
    CDuiString GetSkinFile() override { return L"dialog.xml"; }

    void Notify(TNotifyUI& msg) override {
        Print("dialog " + Narrow(msg.sType) + " " + Narrow(msg.pSender->GetName()));
        if (msg.sType == L"windowinit") {
            PrintRects(m_PaintManager, "dialog rect", {L"dlgok", L"dlgcancel"});
        }
        if (msg.sType == L"click" && msg.pSender->GetName() == L"dlgok") {
            Close(7);
        } else if (msg.sType == L"click" && msg.pSender->GetName() == L"dlgcancel") {
            Close(IDCANCEL);
        }
        WindowImplBase::Notify(msg);
    }
};

// A window whose end ends the program, saying so.
class CProgramWindow : public WindowImplBase {
public:
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, bool& handled) override {
        handled = false;
        Print("destroy");
        PostQuitMessage(0);
        return 0;
    }
};

// Any layout file, printing what it notifies; Escape closes it and ends the program.
class CLayoutWindow : public CProgramWindow {
public:
    explicit CLayoutWindow(std::wstring layout) : layout_(std::move(layout)) {}
    const wchar_t* GetWindowClassName() const override { return L"ToolkitLayout"; }
    CDuiString GetSkinFile() override { return layout_; }

    void Notify(TNotifyUI& msg) override {
        std::string line = "notify " + Narrow(msg.sType) + " " + Narrow(msg.pSender->GetName());
        if (msg.sType == L"selectchanged") {
            auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface(L"Option"));
            line += option && option->IsSelected() ? " on" : " off";
        }
        Print(line);
        if (msg.sType == L"windowinit") {
            PrintWindow();
        } else if (msg.sType == L"click" && msg.pSender->GetName() == L"CustomInstall") {
            ToggleCustomPanel();
        }
        WindowImplBase::Notify(msg);
    }

private:
    void PrintWindow() {
        RECT window = GetWindowRect();
        Print("window " + std::to_string(window.left) + " " + std::to_string(window.top) + " " +
              std::to_string(window.Width()) + " " + std::to_string(window.Height()));
    }

    // The installer's main window unfolds its custom panel below the page and grows by it;
    // the same here, to see a growing window kept on the screen.
    void ToggleCustomPanel() {
        CControlUI* panel = m_PaintManager.FindControl(L"customHorizeontalLayout");
        if (!panel) {
            return;
        }
        bool show = !panel->IsVisible();
        panel->SetVisible(show);
        RECT client = GetClientRect();
        // The panel takes the room below the page, up to its own maximum.
        int grow = panel->GetMaxHeight();
        ResizeClient(client.right, client.bottom + (show ? grow : -grow));
        PrintWindow();
    }

    std::wstring layout_;
};

class CDemoWindow : public CProgramWindow {
public:
    ~CDemoWindow() override {
        if (worker_.joinable()) {
            worker_.join();
        }
    }

    const wchar_t* GetWindowClassName() const override { return L"ToolkitDemo"; }
    CDuiString GetSkinFile() override { return L"demo.xml"; }

    CControlUI* CreateControl(std::wstring_view className) override {
        return className == L"Swatch" ? new CSwatchUI : nullptr;
    }

    void InitWindow() override { SetTimer(kTickTimer, 250); }

    void Notify(TNotifyUI& msg) override {
        std::string type = Narrow(msg.sType);
        std::string line = "notify " + type + " " + Narrow(msg.pSender->GetName());
        if (msg.sType == L"itemselect" || msg.sType == L"textchanged") {
            line += " " + Narrow(msg.pSender->GetText());
        }
        Print(line);
        if (msg.sType == L"windowinit") {
            PrintRects();
            StartWorker();
        } else if (msg.sType == L"click") {
            OnDemoClick(msg.pSender->GetName());
        }
        WindowImplBase::Notify(msg);
    }

    LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                bool& handled) override {
        handled = false;
        if (message == WM_TIMER && wParam == kTickTimer) {
            handled = true;
            if (++ticks_ <= 3) {
                Print("timer 1 " + std::to_string(ticks_));
            }
            CControlUI* control = Find(L"progress");
            if (auto* progress = static_cast<CProgressUI*>(
                    control ? control->GetInterface(L"Progress") : nullptr)) {
                progress->SetValue((progress->GetValue() + 5) % 101);
            }
        } else if (message == kPostedFromThread) {
            handled = true;
            bool sameThread = std::this_thread::get_id() == windowThread_;
            Print("posted " + std::to_string(wParam) + " same-thread=" + (sameThread ? "1" : "0"));
        } else if (message == WM_MOVE) {
            Print("move " + std::to_string(GET_X_LPARAM(lParam)) + " " +
                  std::to_string(GET_Y_LPARAM(lParam)));
        }
        return 0;
    }

private:
    CControlUI* Find(std::wstring_view name) { return m_PaintManager.FindControl(name); }

    void PrintRects() {
        ::PrintRects(m_PaintManager, "rect",
                     {L"title", L"closebtn", L"edit", L"combo", L"opt1", L"opt2", L"check", L"link",
                      L"browsebtn", L"modalbtn", L"okbtn", L"badge", L"progress"});
        RECT window = GetWindowRect();
        Print("window " + std::to_string(window.left) + " " + std::to_string(window.top));
    }

    // A worker that reaches the window only through a posted message.
    void StartWorker() {
        if (worker_.joinable()) {
            return;
        }
        HWND hwnd = GetHWND();
        worker_ = std::thread([hwnd] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            DuiLib::PostMessage(hwnd, kPostedFromThread, 42, 0);
        });
    }

    void OnDemoClick(const std::wstring& name) {
        if (name == L"modalbtn") {
            CDemoDialog dialog;
            dialog.Create(GetHWND(), L"Demo dialog", UI_WNDSTYLE_DIALOG, 0, 0, 0, 360, 180);
            dialog.CenterWindow();
            UINT code = dialog.ShowModal();
            Print("modal returned " + std::to_string(code));
        } else if (name == L"browsebtn") {
            auto folder = BrowseForFolder(GetHWND(), L"Select the path:", L"/");
            Print("browse " + (folder ? Narrow(*folder) : std::string("(none)")));
        }
    }

    std::thread::id windowThread_ = std::this_thread::get_id();
    std::thread worker_;
    int ticks_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::wstring skin = CPaintManagerUI::GetInstancePath() + L"toolkit-demo-skin/";
    std::string render;
    std::wstring layout;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--skin") {
            skin = Widen(argv[i + 1]);
        } else if (option == "--layout") {
            layout = Widen(argv[i + 1]);
        } else if (option == "--render") {
            render = argv[i + 1];
        }
    }
    CPaintManagerUI::SetInstance(nullptr);
    CPaintManagerUI::SetResourcePath(skin);

    std::unique_ptr<WindowImplBase> owned;
    if (layout.empty()) {
        owned = std::make_unique<CDemoWindow>();
    } else {
        owned = std::make_unique<CLayoutWindow>(layout);
    }
    WindowImplBase& window = *owned;
    if (!window.Create(nullptr, layout.empty() ? L"Toolkit demo" : L"Toolkit layout",
                       UI_WNDSTYLE_DIALOG, 0, 0, 0, 640, 480)) {
        return 1;
    }
    window.CenterWindow();
    window.ShowWindow(true, true);
    if (!render.empty()) {
        CPaintManagerUI::PumpMessages();
        bool written = window.GetPaintManager().RenderToPng(render);
        return written ? 0 : 1;
    }
    CPaintManagerUI::MessageLoop();
    return 0;
}
