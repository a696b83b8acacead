// The download window on its own, headless: its pages, the close rule, the retry of a failed
// configuration and what the offline download may open. The whole installation through it
// runs in the end-to-end tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "app/InstallPublic.h"
#include "app/LanguageManager.h"
#include "app/TextConversion.h"
#include "support/TestSupport.h"
#include "ui/DownloadFrame.h"
#include "ui/UiFixture.h"
#include "ui/WorkflowMessages.h"
#include "workflow/MsgManager.h"

using namespace DuiLib;
namespace ts = testing_support;
using Clock = std::chrono::steady_clock;

namespace {

bool PumpUntil(const std::function<bool()>& done,
               std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        CPaintManagerUI::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// An installer state whose Config.ini names no configuration host: every fetch fails at once.
class DownloadWindow : public testing::Test {
protected:
    void SetUp() override {
        ui_test::UseSkin();
        GetInstallPublic()->SetPageState(1);
        GetInstallPublic()->SetResult(1);
        GetInstallPublic()->SetOfflineUrl(L"");
    }
    void TearDown() override {
        if (IsWindow(frame_.GetHWND())) {
            frame_.DestroyWindow();
        }
    }

    void Open(bool askForConfiguration = true) {
        ASSERT_NE(frame_.Create(nullptr, L"Online Download", UI_WNDSTYLE_DIALOG, 0, 0, 0,
                                CDownloadFrame::kWidth, CDownloadFrame::kHeight),
                  nullptr);
        if (!askForConfiguration) {
            frame_.KillTimer(CDownloadFrame::kFirstConfigTimer);
        }
        frame_.ShowWindow(true, true);
        CPaintManagerUI::PumpMessages();
    }
    CControlUI* Find(const wchar_t* name) { return frame_.GetPaintManager().FindControl(name); }
    bool Visible(const wchar_t* name) { return Find(name) && Find(name)->IsVisible(); }
    int PageState() { return GetInstallPublic()->GetPageState(); }

    ts::IsolatedMachine machine_;
    CMsgManager manager_;
    CDownloadFrame frame_{manager_};
};

TEST_F(DownloadWindow, AFailedConfigurationShowsTheOfflinePageWithItsCauseAndRetryIsSeenBeforeItReturns) {
    Open();
    ASSERT_TRUE(PumpUntil([&] { return PageState() == 3; }));
    for (const wchar_t* shown :
         {L"HorzontalLayout_Download_Offline", L"Title", L"Download_Page_Offline", L"closebtn"}) {
        EXPECT_TRUE(Visible(shown)) << ToUtf8(shown);
    }
    for (const wchar_t* hidden :
         {L"DownloadCtrl", L"HorzontalLayout_Download_Nomal", L"AnimLayout", L"minbtn"}) {
        EXPECT_FALSE(Visible(hidden)) << ToUtf8(hidden);
    }
    EXPECT_EQ(Find(L"VerticalLayout_background")->GetBkImage(), L"file='NetFaild.png'");
    const std::wstring cause = Translate(L"The installation server could not be reached.");
    EXPECT_TRUE(Visible(L"OfflineStatus"));
    EXPECT_EQ(Find(L"OfflineStatus")->GetText(), cause);

    // A retry that fails at once still shows the downloading page for a while, so the user
    // sees it was tried, and then the cause again.
    const auto clicked = Clock::now();
    ASSERT_TRUE(ui_test::ClickControl(&frame_, L"Restartdownload"));
    EXPECT_EQ(PageState(), 1);
    EXPECT_TRUE(Visible(L"DownloadCtrl"));
    EXPECT_TRUE(Visible(L"AnimLayout"));
    EXPECT_TRUE(Visible(L"closebtn")) << "a way out while downloading";
    EXPECT_FALSE(Visible(L"Download_Page_Offline"));
    EXPECT_FALSE(Find(L"OfflineStatus")->IsVisible());
    EXPECT_EQ(Find(L"VerticalLayout_background")->GetBkImage(), L"");
    ASSERT_TRUE(PumpUntil([&] { return PageState() == 3; }));
    EXPECT_GE(Clock::now() - clicked, std::chrono::milliseconds(CDownloadFrame::kRetryShownMs));
    EXPECT_TRUE(Visible(L"Download_Page_Offline"));
    EXPECT_EQ(Find(L"OfflineStatus")->GetText(), cause);
}

// Closing during the download (the title's button or the window manager) asks the quit
// question, saying the download goes on next time; only "Quitbtn" leaves. On the offline
// page the close ends the window without a question.
TEST_F(DownloadWindow, TheCloseDuringTheDownloadAsksAndOnlyYesLeaves) {
    struct Case {
        const char* what;
        const wchar_t* answer;
        bool byButton;
        bool leaves;
    };
    for (const Case& c : {Case{"no", L"Cancelbtn", true, false},
                          Case{"the dialog's close", L"closebtn", false, false},
                          Case{"yes by the window manager", L"Quitbtn", false, true},
                          Case{"yes by the button", L"Quitbtn", true, true}}) {
        SCOPED_TRACE(c.what);
        CMsgManager manager;
        CDownloadFrame frame(manager);
        std::vector<std::string> lines;
        frame.SetReporter([&](const std::string& line) { lines.push_back(line); });
        ASSERT_NE(frame.Create(nullptr, L"Online Download", UI_WNDSTYLE_DIALOG, 0, 0, 0,
                               CDownloadFrame::kWidth, CDownloadFrame::kHeight),
                  nullptr);
        frame.KillTimer(CDownloadFrame::kFirstConfigTimer);
        frame.ShowWindow(true, true);
        manager.Start([](const _tagDownloadInfo&) {},
                      [](const PackageFileMap&, const E_MSG_STEP&) {},
                      [](const std::int32_t&, const E_MSG_STEP&) {}, L"");
        ASSERT_EQ(manager.GetPhase(), MANAGER_PHASE_DOWNLOADING);
        EXPECT_TRUE(frame.GetPaintManager().FindControl(L"closebtn")->IsVisible());

        std::wstring question;
        ui_test::TimerDriver driver([&](int) {
            if (CWindowWnd* dialog = ui_test::FindWindowTitled("CQuitDialog");
                dialog && question.empty()) {
                question = ui_test::ManagerOf(dialog)->FindControl(L"Tipstext")->GetText();
                ui_test::ClickControl(dialog, c.answer);
            }
        });
        if (c.byButton) {
            ASSERT_TRUE(ui_test::ClickControl(&frame, L"closebtn"));
        } else {
            TestInput::CloseRequest(frame.GetHWND());
        }
        ASSERT_TRUE(PumpUntil([&] { return !question.empty(); }));
        // clang-format off
        EXPECT_EQ(question, Translate(L"Are you sure you want to quit installation? The download will continue where it stopped the next time you start the installer."));
        // clang-format on
        if (c.leaves) {
            ASSERT_TRUE(PumpUntil([&] { return !IsWindow(frame.GetHWND()); }));
            EXPECT_EQ(GetInstallPublic()->GetResult(), 0);
            EXPECT_FALSE(manager.IsTickerRunning()) << "the workflow stopped";
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.starts_with("cancel: "); }),
                      1);
        } else {
            CPaintManagerUI::PumpMessages();
            EXPECT_TRUE(IsWindow(frame.GetHWND()));
            EXPECT_TRUE(manager.IsTickerRunning());
            frame.DestroyWindow();
        }
        manager.Stop();
        CPaintManagerUI::PumpMessages();
    }
}

TEST_F(DownloadWindow, OnTheOfflinePageTheCloseEndsTheWindowWithoutAsking) {
    Open(false);
    manager_.Start([](const _tagDownloadInfo&) {}, [](const PackageFileMap&, const E_MSG_STEP&) {},
                   [](const std::int32_t&, const E_MSG_STEP&) {}, L"");
    ASSERT_TRUE(frame_.PostMessage(WM_WORKFLOW_FAILURE, WM_WORKFLOW_FAILURE, MSG_STEP_DOWNLOAD));
    ASSERT_TRUE(PumpUntil([&] { return PageState() == 3; }));
    EXPECT_EQ(Find(L"OfflineStatus")->GetText(),
              Translate(L"The download was interrupted. Retry continues where it stopped."));
    bool asked = false;
    ui_test::TimerDriver driver(
        [&](int) { asked = asked || ui_test::FindWindowTitled("CQuitDialog"); });
    frame_.SendMessage(WM_CLOSE);
    EXPECT_FALSE(IsWindow(frame_.GetHWND()));
    EXPECT_FALSE(asked);
    EXPECT_EQ(GetInstallPublic()->GetResult(), 0);
    manager_.Stop();
}

TEST_F(DownloadWindow, StageEventsLeadToTheWaitingLineTheFinishedPageAndTheErrorPage) {
    Open(false);
    frame_.PostMessage(WM_WORKFLOW_STAGE, WM_WORKFLOW_STAGE, MSG_STEP_MERGE);
    CPaintManagerUI::PumpMessages();
    auto* row =
        static_cast<CContainerUI*>(static_cast<CContainerUI*>(Find(L"DownloadCtrl"))->GetItemAt(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetItemAt(0)->GetText(), L"Please wait a moment...");

    frame_.PostMessage(WM_WORKFLOW_STAGE, WM_WORKFLOW_STAGE, MSG_STEP_INSTALL_OK);
    CPaintManagerUI::PumpMessages();
    for (const wchar_t* shown : {L"StartNow", L"closebtn", L"Title", L"Download_Page_Over"}) {
        EXPECT_TRUE(Visible(shown)) << ToUtf8(shown);
    }
    EXPECT_FALSE(Visible(L"DownloadCtrl"));
    EXPECT_FALSE(Visible(L"AnimLayout"));
    EXPECT_EQ(PageState(), 1) << "the finished page keeps the downloading state";

    frame_.PostMessage(WM_WORKFLOW_STAGE, WM_WORKFLOW_STAGE, MSG_STEP_INSTALL_FAIL);
    CPaintManagerUI::PumpMessages();
    for (const wchar_t* shown : {L"HorzontalLayout_Install_Error", L"Download_Page_Error"}) {
        EXPECT_TRUE(Visible(shown)) << ToUtf8(shown);
    }
    for (const wchar_t* hidden :
         {L"Download_Page_Over", L"Download_Page_Nomal", L"HorzontalLayout_Download_Nomal"}) {
        EXPECT_FALSE(Visible(hidden)) << ToUtf8(hidden);
    }
    EXPECT_EQ(PageState(), 3);
    EXPECT_EQ(Find(L"VerticalLayout_background")->GetBkImage(), L"file='InstallFaild.png'");
}

TEST_F(DownloadWindow, StartNowStartsTheProductAndRecordsTheOutcomeAsStarted) {
    ts::TempDir installed;
    ASSERT_TRUE(GetInstallPublic()->LoadConfigFile(
        FromUtf8((ts::BinDir() / "skin_anima" / "Config.ini").string())));
    GetInstallPublic()->SetInstallPath(FromUtf8(installed.Path().string() + "/"));
    const std::filesystem::path program =
        ToUtf8(GetInstallPublic()->GetInstallPath() + GetInstallPublic()->GetProductExeName());
    std::filesystem::create_directories(program.parent_path());
    ts::WriteFile(program, "#!/bin/sh\ntouch \"" + (installed / "started").string() + "\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    Open(false);
    frame_.PostMessage(WM_WORKFLOW_STAGE, WM_WORKFLOW_STAGE, MSG_STEP_INSTALL_OK);
    CPaintManagerUI::PumpMessages();
    ASSERT_TRUE(Visible(L"StartNow"));
    // Whatever was recorded before, Start Now is what the program ends with.
    GetInstallPublic()->SetResult(0);
    ASSERT_TRUE(ui_test::ClickControl(&frame_, L"StartNow"));
    EXPECT_EQ(GetInstallPublic()->GetResult(), 1) << "the program would end as not installed";
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(installed / "started"); }));
}

// Every way of asking to leave the finished page asks the close question first; its X keeps
// the window, "Later On" ends it. A held Escape asks once.
TEST_F(DownloadWindow, OnTheFinishedPageEveryWayToCloseAsksTheCloseQuestion) {
    struct Case {
        const char* what;
        std::function<void(HWND)> request;
        const wchar_t* answer;
        bool windowStays;
    };
    const auto escape = [](HWND hwnd) { TestInput::Key(hwnd, VK_ESCAPE); };
    const auto heldEscape = [](HWND hwnd) {
        TestInput::KeyDown(hwnd, VK_ESCAPE);
        TestInput::KeyDown(hwnd, VK_ESCAPE, KF_REPEAT);
        TestInput::KeyUp(hwnd, VK_ESCAPE);
    };
    const auto altF4 = [](HWND hwnd) { TestInput::Key(hwnd, VK_F4, KF_ALTDOWN); };
    const auto closeRequest = [](HWND hwnd) { TestInput::CloseRequest(hwnd); };
    const Case cases[] = {
        {"Escape, then the X", escape, L"closebtn", true},
        {"Escape, then Later On", escape, L"Quitbtn", false},
        {"a held Escape, then the X", heldEscape, L"closebtn", true},
        {"Alt+F4, then the X", altF4, L"closebtn", true},
        {"Alt+F4, then Later On", altF4, L"Quitbtn", false},
        {"the window manager's close, then the X", closeRequest, L"closebtn", true},
        {"the window manager's close, then Later On", closeRequest, L"Quitbtn", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDownloadFrame frame(manager_);
        ASSERT_NE(frame.Create(nullptr, L"Online Download", UI_WNDSTYLE_DIALOG, 0, 0, 0,
                               CDownloadFrame::kWidth, CDownloadFrame::kHeight),
                  nullptr);
        frame.KillTimer(CDownloadFrame::kFirstConfigTimer);
        frame.ShowWindow(true, true);
        frame.PostMessage(WM_WORKFLOW_STAGE, WM_WORKFLOW_STAGE, MSG_STEP_INSTALL_OK);
        // The window of the case before ended with a quit message, which ends a pump early.
        ASSERT_TRUE(PumpUntil(
            [&] { return frame.GetPaintManager().FindControl(L"StartNow")->IsVisible(); }));
        int asked = 0;
        ui_test::TimerDriver driver([&](int) {
            if (CWindowWnd* dialog = ui_test::FindWindowTitled("CCloseDialog")) {
                ++asked;
                ui_test::ClickControl(dialog, c.answer);
            }
        });
        c.request(frame.GetHWND());
        EXPECT_TRUE(PumpUntil([&] { return asked > 0; }));
        PumpUntil([&] { return !IsWindow(frame.GetHWND()); }, std::chrono::seconds(1));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(IsWindow(frame.GetHWND()), c.windowStays);
        if (IsWindow(frame.GetHWND())) {
            frame.DestroyWindow();
        }
    }
}

// "xdg-open" on the search path is a script that notes the address it was given.
class OfflineDownload : public DownloadWindow {
protected:
    void SetUp() override {
        DownloadWindow::SetUp();
        std::filesystem::create_directories(dir_ / "bin");
        ts::WriteFile(dir_ / "bin" / "xdg-open",
                      "#!/bin/sh\nprintf '%s' \"$1\" > \"" + (dir_ / "opened").string() + "\"\n");
        std::filesystem::permissions(dir_ / "bin" / "xdg-open", std::filesystem::perms::owner_all);
        path_ = std::make_unique<ts::ScopedEnv>(
            "PATH", (dir_ / "bin").string() + ":" + std::getenv("PATH"));
    }
    std::string Opened() {
        return std::filesystem::exists(dir_ / "opened") ? ts::ReadFile(dir_ / "opened") : "";
    }

    ts::TempDir dir_;
    std::unique_ptr<ts::ScopedEnv> path_;
};

TEST_F(OfflineDownload, OpensAWebAddressInTheBrowser) {
    Open(false);
    GetInstallPublic()->SetOfflineUrl(L"https://127.0.0.1/offline.html");
    frame_.OpenOfflineDownload();
    ASSERT_TRUE(PumpUntil([&] { return !Opened().empty(); }));
    EXPECT_EQ(Opened(), "https://127.0.0.1/offline.html");
    EXPECT_FALSE(Find(L"Download_Page_Error")->IsEnabled());
    EXPECT_EQ(Find(L"OfflineStatus")->GetText(),
              Translate(L"The download page has been opened in your browser."));
}

TEST_F(OfflineDownload, NeverOpensAnythingElse) {
    Open(false);
    frame_.ShowOfflinePage();
    const std::string marker = (dir_ / "ran").string();
    for (const std::wstring& address :
         {std::wstring(L""), std::wstring(L"file:///etc/passwd"),
          FromUtf8("/usr/bin/touch " + marker), std::wstring(L"/usr/bin/true"),
          std::wstring(L"javascript:alert(1)"), std::wstring(L"https://")}) {
        GetInstallPublic()->SetOfflineUrl(address);
        frame_.OpenOfflineDownload();
        EXPECT_TRUE(Find(L"Download_Page_Error")->IsEnabled()) << ToUtf8(address);
        // The user reads why nothing opened: no address at all (the server that names it
        // was not reached), or one that is no web page.
        EXPECT_TRUE(Find(L"OfflineStatus")->IsVisible());
        EXPECT_EQ(
            Find(L"OfflineStatus")->GetText(),
            address.empty()
                ? Translate(
                      L"No download page is known: the server that names it could not be reached.")
                : Translate(L"The server named no web page for the download."))
            << ToUtf8(address);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Opened(), "");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(WebPageAddress, OnlyHttpAndHttpsWithSomethingAfterTheScheme) {
    struct Case {
        const wchar_t* address;
        bool web;
    };
    for (const Case& c :
         {Case{L"https://example.test/x", true}, Case{L"http://a", true},
          Case{L"HTTPS://A/B", true}, Case{L"https://", false}, Case{L"ftp://a/b", false},
          Case{L"file:///etc/passwd", false}, Case{L"/usr/bin/xterm", false},
          Case{L"https:/a", false}, Case{L" https://a", false}, Case{L"", false}}) {
        EXPECT_EQ(IsWebPageAddress(c.address), c.web) << ToUtf8(c.address);
    }
}

}  // namespace
