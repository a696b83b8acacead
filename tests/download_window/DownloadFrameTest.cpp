// The download window on its own, headless: its pages, the close rule, the retry of a failed
// configuration and what the offline download may open. The whole installation through it
// runs in the end-to-end tests.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/InstallPublic.h"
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

TEST_F(DownloadWindow, AFailedConfigurationShowsTheOfflinePageAndRetryAsksAgainAfterHalfASecond) {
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

    const auto clicked = Clock::now();
    ASSERT_TRUE(ui_test::ClickControl(&frame_, L"Restartdownload"));
    EXPECT_EQ(PageState(), 1);
    EXPECT_TRUE(Visible(L"DownloadCtrl"));
    EXPECT_TRUE(Visible(L"AnimLayout"));
    EXPECT_FALSE(Visible(L"Download_Page_Offline"));
    EXPECT_EQ(Find(L"VerticalLayout_background")->GetBkImage(), L"");
    ASSERT_TRUE(PumpUntil([&] { return PageState() == 3; }));
    EXPECT_GE(Clock::now() - clicked, std::chrono::milliseconds(500));
}

TEST_F(DownloadWindow, TheCloseIsIgnoredWhileTheInstallationRunsAndEndsItOnTheOfflinePage) {
    Open(false);
    manager_.Start([](const _tagDownloadInfo&) {}, [](const PackageFileMap&, const E_MSG_STEP&) {},
                   [](const std::int32_t&, const E_MSG_STEP&) {}, L"");
    ASSERT_EQ(manager_.GetPhase(), MANAGER_PHASE_DOWNLOADING);
    frame_.SendMessage(WM_CLOSE);
    CPaintManagerUI::PumpMessages();
    ASSERT_TRUE(IsWindow(frame_.GetHWND())) << "swallowed while downloading";

    ASSERT_TRUE(frame_.PostMessage(WM_WORKFLOW_FAILURE, WM_WORKFLOW_FAILURE, MSG_STEP_DOWNLOAD));
    ASSERT_TRUE(PumpUntil([&] { return PageState() == 3; }));
    frame_.SendMessage(WM_CLOSE);
    EXPECT_FALSE(IsWindow(frame_.GetHWND()));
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
}

TEST_F(OfflineDownload, NeverOpensAnythingElse) {
    Open(false);
    const std::string marker = (dir_ / "ran").string();
    for (const std::wstring& address :
         {std::wstring(L""), std::wstring(L"file:///etc/passwd"),
          FromUtf8("/usr/bin/touch " + marker), std::wstring(L"/usr/bin/true"),
          std::wstring(L"javascript:alert(1)"), std::wstring(L"https://")}) {
        GetInstallPublic()->SetOfflineUrl(address);
        frame_.OpenOfflineDownload();
        EXPECT_TRUE(Find(L"Download_Page_Error")->IsEnabled()) << ToUtf8(address);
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
