// The scroll bars of a list, of a combo's open drop-down and of a scrolling vertical layout
// under the mouse: the wheel, a grabbed thumb that follows the pointer (also outside the
// control), and presses in the track that page; the layout also follows the keyboard focus.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Headless.h"
#include "support/TestSupport.h"

using namespace DuiLib;
using headless::Pump;
using headless::TestWindow;

namespace {

// All three scroll 20 rows of 20 pixels in a 100-pixel view: 300 pixels of travel for the
// content, 72 for the 24-pixel thumb in its 96-pixel track.
constexpr const wchar_t* kLayout =
    LR"(<Window size="450,300">
  <HorizontalLayout>
    <List name="list" width="150" height="100" itemheight="20"/>
    <VerticalLayout width="150">
      <Combo name="combo" height="24" itemheight="20" dropheight="102"/>
    </VerticalLayout>
    <VerticalLayout width="150">
      <VerticalLayout name="rows" height="100" vscroll="true"/>
    </VerticalLayout>
  </HorizontalLayout>
</Window>)";

enum class Act { Wheel, Press, Drag };

// Points are given from the top of the scrolling area, on the bar's column.
struct Gesture {
    Act act;
    int y = 0;
    int toY = 0;       // Drag: where the button is released
    int notches = 0;   // Wheel
    int throughX = 0;  // Drag: a sideways detour on the way, outside the control
};

struct ScrollCase {
    const char* what;
    std::vector<Gesture> gestures;
    int offset;
};

// The thumb starts at track top 2 (area top + margin) and is 24 tall.
const ScrollCase kCases[] = {
    {"a wheel notch down scrolls three rows", {{Act::Wheel, 50, 0, -1}}, 60},
    {"the wheel stops at the end", {{Act::Wheel, 50, 0, -9}}, 300},
    {"the wheel up comes back", {{Act::Wheel, 50, 0, -2}, {Act::Wheel, 50, 0, 1}}, 60},
    {"a press in the track below the thumb pages one view", {{Act::Press, 80}}, 100},
    {"a press above the thumb pages back",
     {{Act::Press, 80}, {Act::Press, 80}, {Act::Press, 5}},
     100},
    {"the thumb dragged half its travel scrolls half the content", {{Act::Drag, 10, 46}}, 150},
    {"the thumb dragged past the end stops at the end", {{Act::Drag, 10, 400}}, 300},
    {"the thumb keeps following the pointer after a detour outside the control",
     {{Act::Drag, 10, 46, 0, 300}},
     150},
};

class ScrollBarTest : public ::testing::TestWithParam<ScrollCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.Open(400, 300));
        list_ = static_cast<CListUI*>(window_.Find(L"list"));
        combo_ = static_cast<CComboUI*>(window_.Find(L"combo"));
        rows_ = static_cast<CVerticalLayoutUI*>(window_.Find(L"rows"));
        for (int i = 0; i < 20; ++i) {
            auto* row = new CButtonUI;
            row->SetName(L"row" + std::to_wstring(i));
            row->SetFixedHeight(20);
            rows_->Add(row);
            for (CContainerUI* owner :
                 {static_cast<CContainerUI*>(list_), static_cast<CContainerUI*>(combo_)}) {
                auto* item = new CListLabelElementUI;
                item->SetText(L"row " + std::to_wstring(i));
                owner->Add(item);
            }
        }
        window_.GetPaintManager().UpdateNow();
    }
    void TearDown() override { window_.DestroyWindow(); }

    void Perform(const RECT& area, const Gesture& g) {
        HWND hwnd = window_.GetHWND();
        int x = area.right - 5;
        switch (g.act) {
            case Act::Wheel:
                TestInput::Wheel(hwnd, area.left + 20, area.top + g.y, g.notches);
                break;
            case Act::Press:
                TestInput::Click(hwnd, x, area.top + g.y);
                break;
            case Act::Drag:
                TestInput::MouseMove(hwnd, x, area.top + g.y);
                TestInput::MouseDown(hwnd, x, area.top + g.y);
                if (g.throughX != 0) {
                    TestInput::MouseMove(hwnd, x + g.throughX, area.top + 300);
                }
                TestInput::MouseMove(hwnd, x, area.top + g.toY);
                TestInput::MouseUp(hwnd, x, area.top + g.toY);
                break;
        }
        Pump();
    }

    TestWindow window_{kLayout};
    CListUI* list_ = nullptr;
    CComboUI* combo_ = nullptr;
    CVerticalLayoutUI* rows_ = nullptr;
};

}  // namespace

TEST_P(ScrollBarTest, ScrollsAList) {
    const ScrollCase& c = GetParam();
    for (const Gesture& g : c.gestures) {
        Perform(list_->GetPos(), g);
    }
    EXPECT_EQ(list_->GetScrollOffset(), c.offset) << c.what;
    EXPECT_EQ(list_->GetCurSel(), -1) << c.what << ": the bar selects no item";
}

TEST_P(ScrollBarTest, ScrollsAnOpenComboList) {
    const ScrollCase& c = GetParam();
    window_.Click(L"combo");
    CControlUI* drop = window_.GetPaintManager().GetPopup();
    ASSERT_NE(drop, nullptr);
    const RECT border = drop->GetPos();
    const RECT area{border.left + 1, border.top + 1, border.right - 1, border.bottom - 1};
    for (const Gesture& g : c.gestures) {
        Perform(area, g);
    }
    EXPECT_TRUE(combo_->IsDropped()) << c.what << ": the list stays open";
    EXPECT_EQ(area.top - combo_->GetItemAt(0)->GetPos().top, c.offset) << c.what;
    EXPECT_EQ(combo_->GetCurSel(), -1) << c.what << ": the bar chooses no item";
}

TEST_P(ScrollBarTest, ScrollsAVerticalLayoutThatDoesNotFit) {
    const ScrollCase& c = GetParam();
    for (const Gesture& g : c.gestures) {
        Perform(rows_->GetPos(), g);
    }
    window_.GetPaintManager().LayoutIfNeeded();
    EXPECT_EQ(rows_->GetScrollOffset(), c.offset) << c.what;
    EXPECT_EQ(rows_->GetPos().top - rows_->GetItemAt(0)->GetPos().top, c.offset) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Mouse, ScrollBarTest, ::testing::ValuesIn(kCases),
                         testing_support::NameFromWhat());

TEST(ScrollingLayoutTest, TheFocusMovingOutOfViewScrollsItInAndHiddenRowsTakeNoClicks) {
    TestWindow window(
        LR"(<Window size="200,100"><VerticalLayout>
      <VerticalLayout name="rows" height="60" inset="0,10,0,10" vscroll="true" childpadding="10">
        <Button name="one" height="30"/>
        <Button name="two" height="30"/>
        <Button name="three" height="30"/>
      </VerticalLayout>
      <Button name="below"/>
    </VerticalLayout></Window>)");
    ASSERT_TRUE(window.Open(200, 100));
    CPaintManagerUI& manager = window.GetPaintManager();
    auto* rows = static_cast<CVerticalLayoutUI*>(window.Find(L"rows"));
    manager.UpdateNow();
    ASSERT_EQ(rows->GetScrollOffset(), 0);
    EXPECT_EQ(window.Find(L"one")->GetPos().right, 190) << "room kept for the bar";
    EXPECT_EQ(manager.FindControl(POINT{50, 55}), rows)
        << "the part of a row cut off by the inset is not the row";

    window.Find(L"three")->SetFocus();
    manager.LayoutIfNeeded();
    EXPECT_EQ(rows->GetScrollOffset(), 70);
    EXPECT_EQ(window.Find(L"three")->GetPos().bottom, 50) << "the whole row shows";
    window.Find(L"one")->SetFocus();
    manager.LayoutIfNeeded();
    EXPECT_EQ(rows->GetScrollOffset(), 0);
    window.Find(L"below")->SetFocus();
    manager.LayoutIfNeeded();
    EXPECT_EQ(rows->GetScrollOffset(), 0) << "a control outside it moves nothing";
    window.DestroyWindow();
}

TEST(ScrollingLayoutTest, ALayoutThatFitsLaysOutAsEver) {
    TestWindow window(
        LR"(<Window size="200,100"><VerticalLayout name="rows" vscroll="true">
        <Button name="one" height="30"/><Button name="rest"/>
    </VerticalLayout></Window>)");
    ASSERT_TRUE(window.Open(200, 100));
    window.GetPaintManager().UpdateNow();
    EXPECT_EQ(window.Find(L"one")->GetPos(), (RECT{0, 0, 200, 30}));
    EXPECT_EQ(window.Find(L"rest")->GetPos(), (RECT{0, 30, 200, 100}));
    window.DestroyWindow();
}
