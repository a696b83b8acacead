// Controls driven through the whole input path (SDL events, window messages, paint
// manager, control state) on the offscreen driver.

#include <gtest/gtest.h>

#include <algorithm>

#include "Headless.h"
#include "support/TestSupport.h"

using namespace DuiLib;
using headless::Pump;
using headless::PumpUntil;
using headless::TestWindow;

namespace {

constexpr const wchar_t* kLayout =
    LR"(<Window size="320,240" caption="0,0,0,30">
  <VerticalLayout name="root">
    <HorizontalLayout name="bar" height="30">
      <Label name="title" text="Title"/>
      <Button name="close" width="30"/>
    </HorizontalLayout>
    <HorizontalLayout height="30">
      <Button name="ok" text="OK" width="80"/>
      <Button name="off" text="Off" width="80" enabled="false"/>
      <Button name="gone" text="Gone" width="80" visible="false"/>
      <Text name="link" text="link" width="80"/>
    </HorizontalLayout>
    <HorizontalLayout height="30">
      <CheckBox name="check" width="80"/>
      <Option name="a" group="g" selected="true" width="80"/>
      <Option name="b" group="g" width="80"/>
    </HorizontalLayout>
    <HorizontalLayout height="30">
      <Combo name="combo" width="150" itemheight="20">
        <ListLabelElement name="i0" text="zero" userdata="0"/>
        <ListLabelElement name="i1" text="one" userdata="1" selected="true"/>
        <ListLabelElement name="i2" text="two" userdata="2"/>
      </Combo>
      <Edit name="edit" maxchar="12"/>
    </HorizontalLayout>
    <Container name="panel" height="30" enabled="false">
      <Button name="inside" text="In"/>
    </Container>
    <Control/>
  </VerticalLayout>
</Window>)";

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window_.Open()); }
    void TearDown() override {
        if (IsWindow(window_.GetHWND())) {
            window_.DestroyWindow();
        }
    }

    void Key(WPARAM vk, LPARAM keys = 0) {
        TestInput::Key(window_.GetHWND(), vk, keys);
        Pump();
    }
    void Type(const char* utf8) {
        TestInput::Text(window_.GetHWND(), utf8);
        Pump();
    }

    TestWindow window_{kLayout};
};

}  // namespace

TEST_F(ControlsTest, ClickOnAButtonNotifiesClickWithItAsSender) {
    window_.Click(L"ok");
    ASSERT_TRUE(window_.Noted("click:ok"));
    auto at =
        std::find(window_.notes.begin(), window_.notes.end(), "click:ok") - window_.notes.begin();
    EXPECT_EQ(window_.senders[static_cast<std::size_t>(at)], window_.Find(L"ok"));
    window_.Click(L"link");
    EXPECT_TRUE(window_.Noted("click:link"));
}

TEST_F(ControlsTest, DisabledControlsAndDisabledContainersTakeNoClicks) {
    window_.Click(L"off");
    window_.Click(L"inside");
    EXPECT_FALSE(window_.Noted("click:off"));
    EXPECT_FALSE(window_.Noted("click:inside"));
    window_.Find(L"panel")->SetEnabled(true);
    window_.Click(L"inside");
    EXPECT_TRUE(window_.Noted("click:inside"));
}

TEST_F(ControlsTest, ReleasingOutsideThePressedButtonIsNoClick) {
    POINT ok = window_.Center(L"ok");
    POINT link = window_.Center(L"link");
    TestInput::MouseDown(window_.GetHWND(), ok.x, ok.y);
    TestInput::MouseMove(window_.GetHWND(), link.x, link.y);
    TestInput::MouseUp(window_.GetHWND(), link.x, link.y);
    Pump();
    EXPECT_FALSE(window_.Noted("click:ok"));
    EXPECT_FALSE(window_.Noted("click:link"));
}

TEST_F(ControlsTest, CheckBoxReportsTheClickBeforeItsStateChanges) {
    auto* check = static_cast<CCheckBoxUI*>(window_.Find(L"check"));
    std::vector<bool> stateAtClick;
    window_.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == L"click" && msg.pSender == check) {
            stateAtClick.push_back(check->GetCheck());
        }
    };
    window_.Click(L"check");
    window_.Click(L"check");
    EXPECT_EQ(stateAtClick, (std::vector<bool>{false, true}));
    EXPECT_FALSE(check->GetCheck());
    EXPECT_TRUE(window_.Noted("selectchanged:check"));
}

TEST_F(ControlsTest, OptionsOfAGroupSelectOneAnotherOut) {
    auto* a = static_cast<COptionUI*>(window_.Find(L"a"));
    auto* b = static_cast<COptionUI*>(window_.Find(L"b"));
    window_.Click(L"b");
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(a->IsSelected());
    window_.Click(L"b");
    EXPECT_TRUE(b->IsSelected()) << "a grouped option stays selected when clicked again";
}

TEST_F(ControlsTest, ComboOpensAndAChosenItemSendsItemSelect) {
    auto* combo = static_cast<CComboUI*>(window_.Find(L"combo"));
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->GetText(), L"one");
    window_.Click(L"combo");
    ASSERT_TRUE(combo->IsDropped());
    EXPECT_TRUE(window_.Noted("dropdown:combo"));
    // The list opens below the combo, one 20-pixel row per item after a 1-pixel border.
    RECT rc = combo->GetPos();
    TestInput::Click(window_.GetHWND(), rc.left + 10, rc.bottom + 1 + 2 * 20 + 10);
    Pump();
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->GetText(), L"two");
    EXPECT_TRUE(window_.Noted("itemselect:combo"));
}

TEST_F(ControlsTest, AClickElsewhereClosesTheComboWithoutChoosing) {
    auto* combo = static_cast<CComboUI*>(window_.Find(L"combo"));
    window_.Click(L"combo");
    ASSERT_TRUE(combo->IsDropped());
    window_.Click(L"title");
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_FALSE(window_.Noted("itemselect:combo"));
    // A click on the combo itself while open only closes it.
    window_.Click(L"combo");
    window_.Click(L"combo");
    EXPECT_FALSE(combo->IsDropped());
}

TEST_F(ControlsTest, ComboSelectionFollowsInsertsAndNotifiesOnlyOnChange) {
    auto* combo = static_cast<CComboUI*>(window_.Find(L"combo"));
    auto* item = new CListLabelElementUI;
    item->SetText(L"first");
    combo->AddAt(item, 0);
    EXPECT_EQ(combo->GetCurSel(), 2) << "the selected item moved down one";
    EXPECT_EQ(combo->GetText(), L"one");
    combo->SelectItem(2);
    EXPECT_FALSE(window_.Noted("itemselect:combo"));
    EXPECT_TRUE(combo->SelectItem(0, false));
    EXPECT_TRUE(window_.Noted("itemselect:combo"));
    EXPECT_FALSE(combo->IsFocused()) << "selected without taking the focus";
    EXPECT_FALSE(combo->SelectItem(9));
    combo->RemoveAt(0);
    EXPECT_EQ(combo->GetCurSel(), -1);
}

TEST_F(ControlsTest, ComboKeysMoveTheSelection) {
    auto* combo = static_cast<CComboUI*>(window_.Find(L"combo"));
    window_.Click(L"combo");
    Key(VK_DOWN);
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_TRUE(window_.Noted("itemselect:combo"));
    Key(VK_RETURN);
    EXPECT_FALSE(combo->IsDropped());
    Key(VK_UP);
    EXPECT_EQ(combo->GetCurSel(), 1);
}

TEST_F(ControlsTest, EscapeClosesTheWindowThroughItsDefaultKeys) {
    Key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(window_.GetHWND()));
}

TEST_F(ControlsTest, EditTakesTypedTextInAnyScript) {
    auto* edit = static_cast<CEditUI*>(window_.Find(L"edit"));
    window_.Click(L"edit");
    ASSERT_TRUE(edit->IsFocused());
    Type("abc");
    Type("日本語");
    EXPECT_EQ(edit->GetText(), L"abc日本語");
    EXPECT_TRUE(window_.Noted("textchanged:edit"));
    Key(VK_BACK);
    EXPECT_EQ(edit->GetText(), L"abc日本");
    Key(VK_HOME);
    Key(VK_DELETE);
    EXPECT_EQ(edit->GetText(), L"bc日本");
    Key(VK_RIGHT, KF_SHIFTDOWN);
    Key(VK_RIGHT, KF_SHIFTDOWN);
    Type("X");
    EXPECT_EQ(edit->GetText(), L"X日本");
}

TEST_F(ControlsTest, EditCopiesAndPastesThroughTheClipboard) {
    auto* edit = static_cast<CEditUI*>(window_.Find(L"edit"));
    edit->SetText(L"path");
    window_.Click(L"edit");
    Key('A', KF_CTRLDOWN);
    Key('C', KF_CTRLDOWN);
    Key(VK_END);
    Key('V', KF_CTRLDOWN);
    EXPECT_EQ(edit->GetText(), L"pathpath");
    Key('A', KF_CTRLDOWN);
    Key('X', KF_CTRLDOWN);
    EXPECT_EQ(edit->GetText(), L"");
    Key('V', KF_CTRLDOWN);
    Key('V', KF_CTRLDOWN);
    EXPECT_EQ(edit->GetText(), L"pathpathpath") << "maxchar 12 cuts the second paste";
}

TEST_F(ControlsTest, EditRefusesControlCharactersAndReadOnlyChanges) {
    auto* edit = static_cast<CEditUI*>(window_.Find(L"edit"));
    window_.Click(L"edit");
    Type("a\tb\x7f");
    EXPECT_EQ(edit->GetText(), L"ab");
    edit->SetReadOnly(true);
    Type("c");
    Key(VK_BACK);
    EXPECT_EQ(edit->GetText(), L"ab");
}

TEST_F(ControlsTest, EnterInAnEditSendsReturn) {
    window_.Click(L"edit");
    Key(VK_RETURN);
    EXPECT_TRUE(window_.Noted("return:edit"));
}

TEST_F(ControlsTest, TheCaptionZoneDragsExceptOverActiveControls) {
    RECT win = window_.GetWindowRect();
    auto hit = [&](POINT p) {
        return window_.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(win.left + p.x, win.top + p.y));
    };
    EXPECT_EQ(hit(window_.Center(L"title")), HTCAPTION);
    EXPECT_EQ(hit(window_.Center(L"close")), HTCLIENT);
    EXPECT_EQ(hit(window_.Center(L"ok")), HTCLIENT) << "below the caption band";
}

TEST_F(ControlsTest, WindowTimersFireByIdUntilKilled) {
    window_.SetTimer(7, 10);
    window_.SetTimer(8, 15);
    ASSERT_TRUE(PumpUntil([&] {
        return std::count(window_.timers.begin(), window_.timers.end(), 7) >= 3 &&
               std::count(window_.timers.begin(), window_.timers.end(), 8) >= 2;
    }));
    window_.KillTimer(7);
    window_.KillTimer(8);
    window_.timers.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    Pump();
    EXPECT_TRUE(window_.timers.empty());
}

TEST_F(ControlsTest, TheWindowManagersCloseAndAltF4DestroyTheWindow) {
    TestInput::CloseRequest(window_.GetHWND());
    ASSERT_TRUE(PumpUntil([&] { return window_.finalMessage; }));
    EXPECT_FALSE(IsWindow(window_.GetHWND()));

    TestWindow second(kLayout);
    ASSERT_TRUE(second.Open());
    TestInput::Key(second.GetHWND(), VK_F4, KF_ALTDOWN);
    ASSERT_TRUE(PumpUntil([&] { return second.finalMessage; }));
}

TEST_F(ControlsTest, ShowModalRunsUntilTheDialogClosesAndBlocksItsOwner) {
    TestWindow dialog(kLayout);
    ASSERT_TRUE(dialog.Create(window_.GetHWND(), L"Dialog", UI_WNDSTYLE_DIALOG, 0, 0, 0, 320, 240));
    dialog.SetTimer(1, 20);
    int ticks = 0;
    dialog.onTimer = [&](int) {
        if (++ticks == 1) {
            window_.Click(L"ok");  // the owner takes no input meanwhile
        } else if (ticks == 2) {
            dialog.Close(5);
        }
    };
    UINT code = dialog.ShowModal();
    EXPECT_EQ(code, 5u);
    EXPECT_FALSE(window_.Noted("click:ok"));
    EXPECT_TRUE(window_.IsWindowEnabled());
    window_.Click(L"ok");
    EXPECT_TRUE(window_.Noted("click:ok"));
}

TEST_F(ControlsTest, WindowInitArrivesOnceAtTheFirstPaint) {
    ASSERT_TRUE(PumpUntil([&] { return window_.Noted("windowinit:root"); }));
    window_.Find(L"title")->SetText(L"again");
    Pump();
    EXPECT_EQ(std::count(window_.notes.begin(), window_.notes.end(), "windowinit:root"), 1);
}

TEST_F(ControlsTest, ProgressValuesStayInRange) {
    CProgressUI progress;
    progress.SetValue(42);
    EXPECT_EQ(progress.GetValue(), 42);
    progress.SetValue(150);
    EXPECT_EQ(progress.GetValue(), 100);
    progress.SetValue(-3);
    EXPECT_EQ(progress.GetValue(), 0);
}

TEST(FolderBrowserTest, OpeningASubfolderAndConfirmingReturnsIt) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir / "alpha" / "inner");
    std::filesystem::create_directories(dir / "beta");
    std::filesystem::create_directories(dir / ".hidden");
    TestWindow owner(kLayout);
    ASSERT_TRUE(owner.Open());
    std::vector<std::wstring> shown;
    // Drives the browser from the owner's timer, which keeps running under the modal loop.
    owner.SetTimer(1, 30);
    int step = 0;
    owner.onTimer = [&](int) {
        for (Uint32 id = 1; id < 64; ++id) {
            SDL_Window* sdl = SDL_GetWindowFromID(id);
            if (!sdl || std::string(SDL_GetWindowTitle(sdl)) != "Pick") {
                continue;
            }
            auto* browser = static_cast<WindowImplBase*>(
                static_cast<CWindowWnd*>(SDL_GetWindowData(sdl, "dui")));
            CPaintManagerUI& pm = browser->GetPaintManager();
            auto* list = static_cast<CListUI*>(pm.FindControl(L"folders"));
            auto center = [](CControlUI* c) {
                RECT r = c->GetPos();
                return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            };
            if (step == 0) {
                for (int i = 0; i < list->GetCount(); ++i) {
                    shown.push_back(list->GetItemAt(i)->GetText());
                }
                POINT p = center(list->GetItemAt(0));
                TestInput::DoubleClick(browser->GetHWND(), p.x, p.y);
            } else if (step == 1) {
                POINT p = center(pm.FindControl(L"ok"));
                TestInput::Click(browser->GetHWND(), p.x, p.y);
            }
            ++step;
        }
    };
    auto chosen = BrowseForFolder(owner.GetHWND(), L"Pick", Widen(dir.Path().string()));
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"alpha", L"beta"}));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(Narrow(*chosen), (dir / "alpha").string());
    owner.DestroyWindow();
}

TEST_F(ControlsTest, MaximiseFillsTheWorkAreaAndRestoreGoesBack) {
    RECT before = window_.GetWindowRect();
    window_.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    EXPECT_TRUE(window_.IsZoomed());
    EXPECT_EQ(window_.GetWindowRect(), window_.GetMonitorWorkArea());
    Pump();
    EXPECT_EQ(window_.Find(L"root")->GetPos().right, window_.GetMonitorWorkArea().Width())
        << "the tree follows the new size";
    window_.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_FALSE(window_.IsZoomed());
    EXPECT_EQ(window_.GetWindowRect(), before);
}
