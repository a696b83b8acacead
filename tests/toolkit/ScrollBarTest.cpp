// The scroll bars of a list and of a combo's open drop-down under the mouse: the wheel, a
// grabbed thumb that follows the pointer (also outside the control), and presses in the
// track that page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Headless.h"

using namespace DuiLib;
using headless::Pump;
using headless::TestWindow;

namespace {

// Both scroll 20 rows of 20 pixels in a 100-pixel view: 300 pixels of travel for the
// content, 72 for the 24-pixel thumb in its 96-pixel track.
constexpr const wchar_t* kLayout =
    LR"(<Window size="400,300">
  <HorizontalLayout>
    <List name="list" width="150" height="100" itemheight="20"/>
    <VerticalLayout width="150">
      <Combo name="combo" height="24" itemheight="20" dropheight="102"/>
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
        for (int i = 0; i < 20; ++i) {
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

INSTANTIATE_TEST_SUITE_P(Mouse, ScrollBarTest, ::testing::ValuesIn(kCases));
