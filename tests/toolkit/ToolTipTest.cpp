// Tooltips under the mouse: shown once the pointer rests on a control that has one, below the
// pointer, in the window's language; gone on whatever takes the pointer's attention away.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "Headless.h"
#include "support/TestSupport.h"

using namespace DuiLib;
using headless::Pump;
using headless::PumpUntil;
using headless::TestWindow;

namespace {

constexpr const wchar_t* kLayout =
    LR"(<Window size="300,100">
  <HorizontalLayout>
    <Button name="min" width="40" tooltip="Minimize"/>
    <Button name="plain" width="80"/>
    <Edit name="edit" width="120"/>
  </HorizontalLayout>
</Window>)";

class ToolTipTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.Open(300, 100));
        window_.GetPaintManager().UpdateNow();
    }
    void TearDown() override {
        if (IsWindow(window_.GetHWND())) {
            window_.DestroyWindow();
        }
    }

    const std::wstring& Shown() { return window_.GetPaintManager().GetShownToolTip(); }
    void MoveTo(const wchar_t* name, int dx = 0) {
        POINT p = window_.Center(name);
        TestInput::MouseMove(window_.GetHWND(), p.x + dx, p.y);
        Pump();
    }
    bool WaitShown() {
        return PumpUntil([&] { return !Shown().empty(); });
    }
    // Nothing shows within twice the resting time.
    bool StaysHidden() {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        PumpUntil([&] { return !Shown().empty() || std::chrono::steady_clock::now() > until; });
        return Shown().empty();
    }

    TestWindow window_{kLayout};
};

}  // namespace

TEST_F(ToolTipTest, ShowsBelowTheRestingPointerAfterHalfASecond) {
    auto start = std::chrono::steady_clock::now();
    MoveTo(L"min");
    EXPECT_EQ(Shown(), L"") << "not at once";
    ASSERT_TRUE(WaitShown());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
    EXPECT_EQ(Shown(), L"Minimize");
    POINT pointer = window_.ClientToScreen(window_.Center(L"min"));
    RECT tip = window_.GetPaintManager().GetShownToolTipRect();
    EXPECT_GT(tip.top, pointer.y) << "below the pointer, so the pointer never covers it";
    EXPECT_LE(tip.top - pointer.y, 30);
    EXPECT_GT(tip.Width(), 0);
    RECT work = window_.GetMonitorWorkArea();
    EXPECT_TRUE(tip.left >= work.left && tip.right <= work.right && tip.bottom <= work.bottom);
}

TEST_F(ToolTipTest, AControlWithoutOneShowsNothing) {
    MoveTo(L"plain");
    EXPECT_TRUE(StaysHidden());
}

TEST_F(ToolTipTest, ShowsThroughTheWindowsTranslator) {
    window_.GetPaintManager().SetToolTipTranslator(
        [](const std::wstring& text) { return L"<" + text + L">"; });
    MoveTo(L"min");
    ASSERT_TRUE(WaitShown());
    EXPECT_EQ(Shown(), L"<Minimize>");
}

struct HideCase {
    const char* what;
    std::function<void(TestWindow&)> act;
    // Whether it stays away while the pointer rests on the control again, until the pointer
    // has left the control and come back.
    bool dismissedUntilLeft;
};

class ToolTipHideTest : public ToolTipTest, public ::testing::WithParamInterface<HideCase> {};

const HideCase kHideCases[] = {
    {"the pointer moving onto a control without one",
     [](TestWindow& w) {
         POINT p = w.Center(L"plain");
         TestInput::MouseMove(w.GetHWND(), p.x, p.y);
     },
     false},
    {"a click",
     [](TestWindow& w) {
         POINT p = w.Center(L"min");
         TestInput::MouseDown(w.GetHWND(), p.x, p.y);
         TestInput::MouseUp(w.GetHWND(), p.x, p.y);
     },
     true},
    {"a key", [](TestWindow& w) { TestInput::Key(w.GetHWND(), VK_SHIFT); }, true},
    {"the pointer leaving the window", [](TestWindow& w) { w.SendMessage(WM_MOUSELEAVE); }, false},
    {"the window going inactive", [](TestWindow& w) { w.SendMessage(WM_KILLFOCUS); }, true},
};

TEST_P(ToolTipHideTest, GoesAway) {
    const HideCase& c = GetParam();
    MoveTo(L"min");
    ASSERT_TRUE(WaitShown()) << c.what;
    c.act(window_);
    Pump();
    EXPECT_EQ(Shown(), L"") << c.what;
    MoveTo(L"min", 2);
    if (c.dismissedUntilLeft) {
        EXPECT_TRUE(StaysHidden()) << c.what;
        MoveTo(L"plain");
        MoveTo(L"min");
    }
    EXPECT_TRUE(WaitShown()) << c.what << ": back on the next rest";
}

INSTANTIATE_TEST_SUITE_P(ToolTip, ToolTipHideTest, ::testing::ValuesIn(kHideCases),
                         testing_support::NameFromWhat());

TEST_F(ToolTipTest, AControlThatGoesAwayTakesItsTooltip) {
    MoveTo(L"min");
    ASSERT_TRUE(WaitShown());
    window_.Find(L"min")->SetVisible(false);
    Pump();
    EXPECT_EQ(Shown(), L"");
}
