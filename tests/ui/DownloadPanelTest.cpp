#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "UiFixture.h"
#include "app/LanguageManager.h"
#include "ui/DownloadUI.h"

using namespace DuiLib;

namespace {

// The download window's layout with the real panel from the factory entry (the slideshow is
// a plain layout here).
class PanelWindow : public WindowImplBase {
public:
    const wchar_t* GetWindowClassName() const override { return L"PanelWindow"; }
    CDuiString GetSkinFile() override { return L"DownloadUI.xml"; }
    CControlUI* CreateControl(std::wstring_view className) override {
        if (CControlUI* panel = CreateDownloadPanel(className)) {
            return panel;
        }
        return className == L"AnimLayout" ? new CVerticalLayoutUI() : nullptr;
    }
};

class DownloadPanelTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ui_test::UseSkin(); }

    void SetUp() override {
        ASSERT_NE(window_.Create(nullptr, L"panel", UI_WNDSTYLE_DIALOG, 0, 0, 0, 650, 520),
                  nullptr);
        panel_ = static_cast<CDownloadUI*>(window_.GetPaintManager().FindControl(L"DownloadCtrl"));
        ASSERT_NE(panel_, nullptr);
        panel_->InitPanel(L"");
        Layout();
    }
    void TearDown() override { window_.DestroyWindow(); }

    void Layout() {
        window_.GetPaintManager().NeedUpdate();
        window_.GetPaintManager().LayoutIfNeeded();
    }
    CControlUI* Part(int index) {
        return static_cast<CContainerUI*>(panel_->GetItemAt(0))->GetItemAt(index);
    }
    int Bar() { return static_cast<CProgressUI*>(Part(1)->GetInterface(L"Progress"))->GetValue(); }
    std::wstring Status() { return Part(0)->GetText(); }
    std::wstring Detail() { return Part(2)->GetText(); }
    std::wstring Percent() { return Part(4)->GetText(); }

    static _tagDownloadInfo Record(double percent, int phase, std::wstring label = L"") {
        _tagDownloadInfo record;
        record.percent = percent;
        record.phase = phase;
        record.label = std::move(label);
        record.speedText = "1.20MB/s";
        record.remainingText = "00:01:05";
        return record;
    }

    PanelWindow window_;
    CDownloadUI* panel_ = nullptr;
};

TEST_F(DownloadPanelTest, StartsWithOneRowOfFiveWaitingParts) {
    ASSERT_EQ(panel_->GetCount(), 1);
    EXPECT_EQ(panel_->GetItemAt(0)->GetName(), L"");
    EXPECT_EQ(Status(), L"Downloading...");
    EXPECT_EQ(Bar(), 0);
    EXPECT_EQ(Detail(), L"00:00:00");
    EXPECT_EQ(Part(3)->GetText(), L"0KB/s");
    EXPECT_EQ(Percent(), L"0%");
}

TEST_F(DownloadPanelTest, ShowsEachRecordTruncatedToWholePercent) {
    struct Case {
        double percent;
        int phase;
        int bar;
        const wchar_t* percentText;
        const wchar_t* status;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c :
         {Case{42.7, 1, 42, L"42%", L"Downloading..."},
          Case{99.9, 1, 99, L"99%", L"Downloading..."},
          Case{100.0, 1, 100, L"100%", L"Downloading..."}, Case{0.5, 2, 0, L"0%", L"Installing..."},
          Case{64.0, 2, 64, L"64%", L"Installing..."},
          // Outside input the conversion could not hold stays in range.
          Case{1e300, 1, 100, L"100%", L"Downloading..."},
          Case{-3.0, 1, 0, L"0%", L"Downloading..."}, Case{nan, 1, 0, L"0%", L"Downloading..."}}) {
        SCOPED_TRACE(c.percent);
        panel_->ShowProgress(Record(c.percent, c.phase));
        EXPECT_EQ(Bar(), c.bar);
        EXPECT_EQ(Percent(), c.percentText);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Detail(), L"00:01:05");
        EXPECT_EQ(Part(3)->GetText(), L"1.20MB/s");
    }
}

TEST_F(DownloadPanelTest, ResetHidesDetailAndSpeedAndTheFirstInstallerLabelWidensTheDetailOnce) {
    const RECT before = Part(2)->GetPos();
    panel_->ShowWaiting();
    EXPECT_EQ(Status(), L"Please wait a moment...");
    EXPECT_EQ(Percent(), L"0%");

    panel_->ShowProgress(Record(30, 1));
    panel_->ResetPanel();
    Layout();
    EXPECT_EQ(Status(), L"Please wait a moment...");
    EXPECT_EQ(Bar(), 0);
    EXPECT_EQ(Percent(), L"0%");
    EXPECT_FALSE(Part(2)->IsVisible());
    EXPECT_FALSE(Part(3)->IsVisible());

    for (int record = 0; record < 2; ++record) {
        panel_->ShowProgress(Record(10 + record, 2, L"Framework"));
        Layout();
        EXPECT_TRUE(Part(2)->IsVisible());
        EXPECT_EQ(Detail(), L"Framework");
        const RECT after = Part(2)->GetPos();
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(after.bottom, before.bottom);
        EXPECT_EQ(after.right, before.right + 100) << "record " << record;
    }
    EXPECT_FALSE(Part(3)->IsVisible());

    // An installer record without a label shows the remaining time.
    panel_->ShowProgress(Record(50, 2));
    EXPECT_EQ(Detail(), L"00:01:05");
    EXPECT_EQ(Status(), L"Installing...");
}

TEST_F(DownloadPanelTest, ResetBeforeAnyLayoutStillWidensFromTheLayoutsPlace) {
    CDownloadUI fresh;
    fresh.InitPanel(L"row");
    fresh.ResetPanel();
    fresh.ShowProgress(Record(5, 2, L"Veltrano Corvexa"));
    auto* row = static_cast<CContainerUI*>(fresh.GetItemAt(0));
    EXPECT_EQ(row->GetName(), L"row");
    const RECT detail = row->GetItemAt(2)->GetFloatPos();
    EXPECT_EQ(detail.left, 0);
    EXPECT_EQ(detail.right, 340);
    EXPECT_EQ(detail.top, 52);
}

TEST_F(DownloadPanelTest, TextsFollowTheLanguageInForce) {
    GetLanguageManager().SetLanguage("de", ui_test::CatalogFolder());
    panel_->ShowProgress(Record(10, 2));
    EXPECT_EQ(Status(), Translate(L"Installing..."));
    EXPECT_NE(Status(), L"Installing...");
    GetLanguageManager().SetLanguage("en", ui_test::CatalogFolder());
}

TEST(DownloadPanelFactory, MakesThePanelOnlyForItsExactClassName) {
    for (const wchar_t* other : {L"downloadctrl", L"AnimLayout", L"", L"DownloadCtrlX"}) {
        EXPECT_EQ(CreateDownloadPanel(other), nullptr);
    }
    std::unique_ptr<CControlUI> panel(CreateDownloadPanel(L"DownloadCtrl"));
    EXPECT_NE(dynamic_cast<CDownloadUI*>(panel.get()), nullptr);
}

}  // namespace
