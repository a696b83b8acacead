// The keyboard through the whole input path (SDL key events, window messages, paint manager,
// controls) on the offscreen driver: key sequences and the notifications each gives.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Headless.h"
#include "support/TestSupport.h"
#include "toolkit/controls/EditClipboard.h"
#include "toolkit/core/ScrollBar.h"

using namespace DuiLib;
using headless::KeyNotes;
using headless::Pump;
using headless::Send;
using headless::Step;
using headless::Stroke;
using headless::TestWindow;

namespace {

constexpr const wchar_t* kLayout =
    LR"(<Window size="420,320">
  <VerticalLayout name="root">
    <HorizontalLayout height="30">
      <Label name="title" text="Title" width="60"/>
      <Edit name="edit" width="100"/>
      <Button name="skip" text="Skip" width="40" tabstop="false"/>
      <Button name="off" text="Off" width="40" enabled="false"/>
      <Button name="gone" text="Gone" width="40" visible="false"/>
    </HorizontalLayout>
    <HorizontalLayout height="30">
      <CheckBox name="check" width="60"/>
      <Option name="a" group="g" selected="true" width="60"/>
      <Option name="b" group="g" width="60"/>
      <Option name="c" group="g" width="60"/>
    </HorizontalLayout>
    <HorizontalLayout height="30">
      <Combo name="combo" width="150" itemheight="20" dropheight="62">
        <ListLabelElement name="i0" text="zero" selected="true"/>
        <ListLabelElement name="i1" text="one"/>
        <ListLabelElement name="i2" text="two"/>
        <ListLabelElement name="i3" text="three"/>
        <ListLabelElement name="i4" text="four"/>
        <ListLabelElement name="i5" text="five"/>
      </Combo>
      <Text name="link" text="link" width="60"/>
    </HorizontalLayout>
    <Container name="panel" height="30" enabled="false">
      <Button name="inside" text="In"/>
    </Container>
    <HorizontalLayout height="30">
      <Button name="cancel" text="Cancel" width="80"/>
      <Button name="ok" text="OK" width="80" default="true"/>
    </HorizontalLayout>
    <Control/>
  </VerticalLayout>
</Window>)";

struct KeyCase {
    const char* what;
    std::vector<Step> steps;
    // The notifications the steps give, in order (window set-up and focus loss left out).
    std::vector<std::string> notes;
    const wchar_t* focusAfter;
};

const Step kTab{VK_TAB};
const Step kBackTab{VK_TAB, KF_SHIFTDOWN};

const KeyCase kCases[] = {
    {"Tab walks the enabled, visible tab stops in layout order and wraps",
     {kTab, kTab, kTab, kTab, kTab, kTab, kTab},
     {"setfocus:edit", "setfocus:check", "setfocus:a", "setfocus:combo", "setfocus:link",
      "setfocus:cancel", "setfocus:ok"},
     L"ok"},
    {"Shift+Tab walks them backwards",
     {kBackTab, kBackTab, kBackTab},
     {"setfocus:cancel", "setfocus:link", "setfocus:combo"},
     L"combo"},
    {"Enter presses the focused button",
     {kBackTab, {VK_RETURN}},
     {"setfocus:cancel", "click:cancel"},
     L"cancel"},
    {"Enter in a one-line edit gives return, then presses the default button",
     {kTab, {VK_RETURN}},
     {"setfocus:edit", "return:edit", "click:ok"},
     L"edit"},
    {"Enter on a check box presses the default button",
     {kTab, kTab, {VK_RETURN}},
     {"setfocus:edit", "setfocus:check", "click:ok"},
     L"check"},
    {"Space toggles a check box once, on release",
     {kTab, kTab, {VK_SPACE, 0, Stroke::Down}, {VK_SPACE, 0, Stroke::Up}},
     {"setfocus:edit", "setfocus:check", "click:check", "selectchanged:check"},
     L"check"},
    {"A held Space (auto-repeat) clicks exactly once",
     {{VK_SPACE, 0, Stroke::Down},
      {VK_SPACE, 0, Stroke::Repeat},
      {VK_SPACE, 0, Stroke::Repeat},
      {VK_SPACE, 0, Stroke::Repeat},
      {VK_SPACE, 0, Stroke::Up}},
     {"click:ok"},
     L"ok"},
    {"A repeated Enter never clicks again",
     {{VK_RETURN, 0, Stroke::Down}, {VK_RETURN, 0, Stroke::Repeat}, {VK_RETURN, 0, Stroke::Up}},
     {"click:ok"},
     L"ok"},
    {"A held Enter on a check box presses the default button once",
     {kTab,
      kTab,
      {VK_RETURN, 0, Stroke::Down},
      {VK_RETURN, 0, Stroke::Repeat},
      {VK_RETURN, 0, Stroke::Repeat},
      {VK_RETURN, 0, Stroke::Up}},
     {"setfocus:edit", "setfocus:check", "click:ok"},
     L"check"},
    {"Arrows move through an option group, selecting and wrapping",
     {kTab, kTab, kTab, {VK_RIGHT}, {VK_DOWN}, {VK_RIGHT}},
     {"setfocus:edit", "setfocus:check", "setfocus:a", "setfocus:b", "click:b", "selectchanged:a",
      "selectchanged:b", "setfocus:c", "click:c", "selectchanged:b", "selectchanged:c",
      "setfocus:a", "click:a", "selectchanged:c", "selectchanged:a"},
     L"a"},
    {"End, Home and the page keys move a closed combo's selection",
     {kBackTab, kBackTab, kBackTab, {VK_END}, {VK_HOME}, {VK_NEXT}, {VK_PRIOR}},
     {"setfocus:cancel", "setfocus:link", "setfocus:combo", "itemselect:combo", "itemselect:combo",
      "itemselect:combo", "itemselect:combo"},
     L"combo"},
    {"Escape closes an open combo list and goes no further",
     {kBackTab, kBackTab, kBackTab, {VK_DOWN, KF_ALTDOWN}, {VK_END}, {VK_ESCAPE}},
     {"setfocus:cancel", "setfocus:link", "setfocus:combo", "dropdown:combo", "itemselect:combo"},
     L"combo"},
    {"Space on a text link clicks it",
     {kBackTab, kBackTab, {VK_SPACE}},
     {"setfocus:cancel", "setfocus:link", "click:link"},
     L"link"},
};

class KeySequenceTest : public ::testing::TestWithParam<KeyCase> {};

}  // namespace

TEST_P(KeySequenceTest, GivesTheNotifications) {
    const KeyCase& c = GetParam();
    TestWindow window(kLayout);
    ASSERT_TRUE(window.Open(420, 320));
    window.GetPaintManager().UpdateNow();
    ASSERT_EQ(window.GetPaintManager().GetFocus(), window.Find(L"ok"))
        << "the default button has the focus when the window opens";
    window.notes.clear();
    for (const Step& step : c.steps) {
        Send(window.GetHWND(), step);
    }
    EXPECT_EQ(KeyNotes(window.notes), c.notes) << c.what;
    ASSERT_TRUE(IsWindow(window.GetHWND())) << c.what;
    EXPECT_EQ(window.GetPaintManager().GetFocus(), window.Find(c.focusAfter)) << c.what;
    window.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Keyboard, KeySequenceTest, ::testing::ValuesIn(kCases),
                         testing_support::NameFromWhat());

TEST(KeyboardTest, EscapeReachesTheWindowOnlyOnceTheComboListIsClosed) {
    TestWindow window(kLayout);
    ASSERT_TRUE(window.Open(420, 320));
    window.GetPaintManager().UpdateNow();
    auto* combo = static_cast<CComboUI*>(window.Find(L"combo"));
    combo->SetFocus();
    TestInput::Key(window.GetHWND(), VK_F4);
    Pump();
    ASSERT_TRUE(combo->IsDropped());
    TestInput::Key(window.GetHWND(), VK_ESCAPE);
    Pump();
    EXPECT_FALSE(combo->IsDropped());
    ASSERT_TRUE(IsWindow(window.GetHWND())) << "the first Escape only closed the list";
    TestInput::Key(window.GetHWND(), VK_ESCAPE);
    Pump();
    EXPECT_FALSE(IsWindow(window.GetHWND())) << "the second one is the window's";
}

TEST(KeyboardTest, AnEditThatWantsEnterKeepsItFromTheDefaultButton) {
    TestWindow window(
        LR"(<Window size="300,60"><HorizontalLayout>
      <Edit name="path" wantreturn="true" width="150"/>
      <Button name="ok" width="50" default="true"/>
    </HorizontalLayout></Window>)");
    ASSERT_TRUE(window.Open(300, 60));
    window.GetPaintManager().UpdateNow();
    window.Find(L"path")->SetFocus();
    window.notes.clear();
    TestInput::Key(window.GetHWND(), VK_RETURN);
    Pump();
    EXPECT_EQ(KeyNotes(window.notes), std::vector<std::string>{"return:path"});
    window.DestroyWindow();
}

TEST(KeyboardTest, TabOrderAndTabStopAttributesRearrangeTheWay) {
    TestWindow window(
        LR"(<Window size="300,60"><HorizontalLayout>
      <Button name="one" width="50"/>
      <Button name="two" width="50" taborder="2"/>
      <Label name="label" width="50" tabstop="true"/>
      <Button name="three" width="50" taborder="1"/>
    </HorizontalLayout></Window>)");
    ASSERT_TRUE(window.Open(300, 60));
    window.GetPaintManager().UpdateNow();
    std::vector<std::wstring> visited;
    for (int i = 0; i < 4; ++i) {
        visited.push_back(window.GetPaintManager().GetFocus()->GetName());
        TestInput::Key(window.GetHWND(), VK_TAB);
        Pump();
    }
    EXPECT_EQ(visited, (std::vector<std::wstring>{L"three", L"two", L"one", L"label"}))
        << "ordered stops first, then layout order; no default button: the first stop";
    window.DestroyWindow();
}

TEST(KeyboardTest, AFocusTheProgramChoseAtInitIsKept) {
    TestWindow window(kLayout);
    window.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == L"windowinit") {
            window.Find(L"edit")->SetFocus();
        }
    };
    ASSERT_TRUE(window.Open(420, 320));
    window.GetPaintManager().UpdateNow();
    EXPECT_EQ(window.GetPaintManager().GetFocus(), window.Find(L"edit"));
    window.DestroyWindow();
}

TEST(KeyboardTest, AModalDialogIsAnsweredWithTabAndEnter) {
    TestWindow owner(kLayout);
    ASSERT_TRUE(owner.Open(420, 320));
    TestWindow dialog(kLayout);
    ASSERT_TRUE(dialog.Create(owner.GetHWND(), L"Dialog", UI_WNDSTYLE_DIALOG, 0, 0, 0, 420, 320));
    dialog.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == L"click" && msg.pSender->GetName() == L"cancel") {
            dialog.Close(9);
        }
    };
    dialog.SetTimer(1, 20);
    dialog.onTimer = [&](int tick) {
        (void)tick;
        dialog.KillTimer(1);
        TestInput::Key(dialog.GetHWND(), VK_TAB, KF_SHIFTDOWN);
        TestInput::Key(dialog.GetHWND(), VK_RETURN);
    };
    EXPECT_EQ(dialog.ShowModal(), 9u);
    EXPECT_TRUE(dialog.Noted("setfocus:cancel"));
    owner.DestroyWindow();
}

namespace {

DWORDCOLOR PixelAt(CPaintManagerUI& manager, int x, int y) {
    cairo_surface_t* surface = manager.GetPaintSurface();
    cairo_surface_flush(surface);
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

}  // namespace

TEST(FocusLookTest, AnOutlineFollowsTheKeyboardFocusUnlessTheControlHasItsOwnLook) {
    TestWindow window(
        LR"(<Window size="300,80" bkcolor="#FFFFFFFF" focuscolor="#FFFF0000">
      <HorizontalLayout inset="10,10,10,10" childpadding="20">
        <Button name="plain" width="80" bkcolor="#FFEEEEEE"/>
        <Edit name="own" width="80" bordersize="1" bordercolor="#FF888888" focusbordercolor="#FF00FF00"/>
      </HorizontalLayout></Window>)");
    ASSERT_TRUE(window.Open(300, 80));
    CPaintManagerUI& manager = window.GetPaintManager();
    manager.UpdateNow();
    ASSERT_EQ(manager.GetFocus(), window.Find(L"plain"));
    // Just outside the button's left edge, where the outline runs.
    const RECT plain = window.Find(L"plain")->GetPos();
    const int x = plain.left - 2;
    const int y = (plain.top + plain.bottom) / 2;
    EXPECT_EQ(PixelAt(manager, x, y), 0xFFFF0000u) << "the focus the window opened with shows";

    window.Click(L"own");
    manager.UpdateNow();
    EXPECT_EQ(PixelAt(manager, x, y), 0xFFFFFFFFu) << "the outline left with the focus";
    TestInput::Key(window.GetHWND(), VK_TAB);
    Pump();
    manager.UpdateNow();
    ASSERT_EQ(manager.GetFocus(), window.Find(L"plain"));
    EXPECT_EQ(PixelAt(manager, x, y), 0xFFFF0000u) << "the keyboard shows the focus";
    window.Click(L"own");
    TestInput::Key(window.GetHWND(), VK_TAB);
    TestInput::Key(window.GetHWND(), VK_TAB);
    Pump();
    manager.UpdateNow();
    ASSERT_EQ(manager.GetFocus(), window.Find(L"own"));
    const RECT own = window.Find(L"own")->GetPos();
    EXPECT_EQ(PixelAt(manager, own.left - 2, (own.top + own.bottom) / 2), 0xFFFFFFFFu)
        << "a control with a focused look of its own gets no outline";
    EXPECT_EQ(PixelAt(manager, own.left, (own.top + own.bottom) / 2), 0xFF00FF00u);
    window.DestroyWindow();
}

TEST(FocusLookTest, TheOutlineFitsWhatTheControlShows) {
    // A text button in a wide box, its text against the right end, like a link-style button
    // whose box leaves room for longer translations; a filled button beside it.
    TestWindow window(
        LR"(<Window size="400,80" bkcolor="#FFFFFFFF" focuscolor="#FFFF0000">
      <HorizontalLayout inset="10,10,10,10" childpadding="20">
        <Button name="text" width="260" text="Go on" align="right vcenter" textpadding="0,0,20,0"/>
        <Button name="filled" width="80" bkcolor="#FFEEEEEE" text="OK"/>
      </HorizontalLayout></Window>)");
    ASSERT_TRUE(window.Open(400, 80));
    CPaintManagerUI& manager = window.GetPaintManager();
    manager.UpdateNow();
    CControlUI* text = window.Find(L"text");
    ASSERT_EQ(manager.GetFocus(), text);
    const RECT box = text->GetPos();
    const RECT shown = text->GetVisibleBounds();
    EXPECT_EQ(shown.right, box.right - 20) << "the text ends at the padding";
    EXPECT_GT(shown.left, box.left + 100) << "the outline hugs the text, not the empty box";
    EXPECT_GT(shown.Width(), 10);
    const int y = (box.top + box.bottom) / 2;
    EXPECT_EQ(PixelAt(manager, shown.left - 2, y), 0xFFFF0000u) << "the outline runs by the text";
    EXPECT_EQ(PixelAt(manager, box.left - 2, y), 0xFFFFFFFFu) << "not by the empty box";
    EXPECT_EQ(window.Find(L"filled")->GetVisibleBounds(), window.Find(L"filled")->GetPos())
        << "a filled control is seen as its whole box";
    window.DestroyWindow();
}

namespace {

struct EditCase {
    const char* what;
    const char* start;  // the text, caret at its end
    std::vector<Step> steps;
    std::wstring text;
    int caret;
};

const EditCase kEditCases[] = {
    {"Left steps over a letter with its combining accent",
     "e\u0301x",
     {{VK_LEFT}, {VK_LEFT}},
     L"e\u0301x",
     0},
    {"Right steps over it too", "e\u0301x", {{VK_HOME}, {VK_RIGHT}}, L"e\u0301x", 2},
    {"Backspace removes the letter with its accent", "xe\u0301", {{VK_BACK}}, L"x", 1},
    {"Delete removes the letter with its accent", "e\u0301x", {{VK_HOME}, {VK_DELETE}}, L"x", 0},
    {"Ctrl+Left goes to word starts",
     "one two three",
     {{VK_LEFT, KF_CTRLDOWN}, {VK_LEFT, KF_CTRLDOWN}},
     L"one two three",
     4},
    {"Ctrl+Right goes to word ends",
     "one two three",
     {{VK_HOME}, {VK_RIGHT, KF_CTRLDOWN}, {VK_RIGHT, KF_CTRLDOWN}},
     L"one two three",
     7},
    {"Ctrl+Backspace removes a word", "one two", {{VK_BACK, KF_CTRLDOWN}}, L"one ", 4},
    {"Ctrl+Z takes back a deletion", "abc", {{VK_BACK}, {VK_BACK}, {'Z', KF_CTRLDOWN}}, L"ab", 2},
};

class EditKeysTest : public ::testing::TestWithParam<EditCase> {};

}  // namespace

TEST_P(EditKeysTest, MoveAndChangeOverWholeCharacters) {
    const EditCase& c = GetParam();
    TestWindow window(LR"(<Window size="300,40"><Edit name="edit"/></Window>)");
    ASSERT_TRUE(window.Open(300, 40));
    auto* edit = static_cast<CEditUI*>(window.Find(L"edit"));
    edit->SetText(Widen(c.start));
    edit->SetFocus();
    for (const Step& step : c.steps) {
        Send(window.GetHWND(), step);
    }
    EXPECT_EQ(edit->GetText(), c.text) << c.what;
    EXPECT_EQ(edit->GetCaret(), c.caret) << c.what;
    window.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Keyboard, EditKeysTest, ::testing::ValuesIn(kEditCases),
                         testing_support::NameFromWhat());

TEST(EditTest, CtrlZUndoesARunOfTypingAsOneStepAndAPasteAsAnother) {
    TestWindow window(LR"(<Window size="300,40"><Edit name="edit"/></Window>)");
    ASSERT_TRUE(window.Open(300, 40));
    auto* edit = static_cast<CEditUI*>(window.Find(L"edit"));
    edit->SetFocus();
    TestInput::Text(window.GetHWND(), "abc");
    Pump();
    edit->ReplaceSel(L"XY");
    auto undo = [&] {
        TestInput::Key(window.GetHWND(), 'Z', KF_CTRLDOWN);
        Pump();
        return edit->GetText();
    };
    EXPECT_EQ(undo(), L"abc");
    EXPECT_EQ(undo(), L"");
    EXPECT_EQ(undo(), L"") << "nothing more to undo";
    EXPECT_TRUE(window.Noted("textchanged:edit"));
    window.DestroyWindow();
}

TEST(EditTest, ASelectionBecomesThePrimarySelectionExceptInAPasswordField) {
    TestWindow window(
        LR"(<Window size="300,60"><VerticalLayout>
      <Edit name="plain" height="30"/><Edit name="secret" height="30" password="true"/>
    </VerticalLayout></Window>)");
    ASSERT_TRUE(window.Open(300, 60));
    auto* plain = static_cast<CEditUI*>(window.Find(L"plain"));
    auto* secret = static_cast<CEditUI*>(window.Find(L"secret"));
    plain->SetText(L"shown words");
    plain->SetFocus();
    TestInput::Key(window.GetHWND(), VK_LEFT, KF_SHIFTDOWN | KF_CTRLDOWN);
    Pump();
    EXPECT_EQ(GetPrimarySelectionText(), L"words");
    secret->SetText(L"hunter2");
    secret->SetFocus();
    TestInput::Key(window.GetHWND(), 'A', KF_CTRLDOWN);
    Pump();
    EXPECT_EQ(secret->GetSelEnd() - secret->GetSelStart(), 7);
    EXPECT_EQ(GetPrimarySelectionText(), L"words") << "a password never leaves the field";
    window.DestroyWindow();
}

TEST(EditTest, TheCaretStopsWhileTheWindowIsInactive) {
    TestWindow window(LR"(<Window size="300,40"><Edit name="edit"/></Window>)");
    ASSERT_TRUE(window.Open(300, 40));
    auto* edit = static_cast<CEditUI*>(window.Find(L"edit"));
    edit->SetFocus();
    ASSERT_TRUE(edit->IsFocused());
    CPaintManagerUI& manager = window.GetPaintManager();
    window.SendMessage(WM_KILLFOCUS);
    EXPECT_FALSE(edit->IsFocused()) << "no caret, no focus look";
    EXPECT_FALSE(manager.KillTimer(edit, 1)) << "the blink timer was stopped";
    EXPECT_EQ(manager.GetFocus(), edit) << "the focus stays for when the window comes back";
    window.SendMessage(WM_SETFOCUS);
    EXPECT_TRUE(edit->IsFocused());
    EXPECT_TRUE(manager.KillTimer(edit, 1)) << "blinking again";
    window.DestroyWindow();
}

TEST(ScrollBarTest, TheThumbShowsHowMuchIsInViewAndWhere) {
    const RECT area{0, 0, 100, 104};  // a 100-pixel track between 2-pixel margins
    struct Case {
        int content, view, offset;
        RECT thumb;
    } cases[] = {
        {100, 104, 0, {}},               // all fits: no bar
        {208, 104, 0, {92, 2, 98, 52}},  // half in view, at the top
        {208, 104, 104, {92, 52, 98, 102}},
        {208, 104, 999, {92, 52, 98, 102}},  // past the end: at the bottom
        {10400, 104, 0, {92, 2, 98, 18}},    // never thinner than 16
    };
    for (const Case& c : cases) {
        RECT thumb = ScrollThumb(area, c.content, c.view, c.offset);
        EXPECT_TRUE(thumb.left == c.thumb.left && thumb.top == c.thumb.top &&
                    thumb.right == c.thumb.right && thumb.bottom == c.thumb.bottom)
            << c.content << "/" << c.view << "@" << c.offset << ": " << thumb.left << ","
            << thumb.top << "," << thumb.right << "," << thumb.bottom;
    }
}
