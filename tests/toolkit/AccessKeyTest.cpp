// Alt+letter access keys, the cancel button behind Escape, and the underline Alt shows.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Headless.h"
#include "support/TestSupport.h"
#include "toolkit/render/AccessKeyText.h"

using namespace DuiLib;
using headless::KeyNotes;
using headless::Pump;
using headless::Send;
using headless::Step;
using headless::Stroke;
using headless::TestWindow;

namespace {

TEST(AccessKeyTextTest, UnderlinesTheFirstMatchingLetterOrAddsTheKey) {
    struct Case {
        const wchar_t* text;
        wchar_t key;
        const wchar_t* shown;
        int underline;
    } cases[] = {
        {L"Install Now", L'I', L"Install Now", 0},
        {L"Custom Installation", L'I', L"Custom Installation", 7},
        {L"Installation Path", L'P', L"Installation Path", 13},
        {L"Installationspfad", L'P', L"Installationspfad", 13},  // either case
        {L"はい", L'Y', L"はい(Y)", 3},
        {L"", L'N', L"(N)", 1},
        {L"Later On", 0, L"Later On", -1},
    };
    for (const Case& c : cases) {
        const AccessKeyText marked = MarkAccessKey(c.text, c.key);
        EXPECT_EQ(marked.text, c.shown) << Narrow(c.text);
        EXPECT_EQ(marked.underline, c.underline) << Narrow(c.text);
    }
}

constexpr const wchar_t* kLayout =
    LR"(<Window size="400,60">
  <HorizontalLayout>
    <Label name="caption" text="Path" accesskey="P" accessfor="browse" width="50"/>
    <Edit name="path" width="80"/>
    <Button name="browse" width="30"/>
    <Button name="go" text="Go" accesskey="g" width="50" default="true"/>
    <Button name="stop" text="Stop" accesskey="S" width="50" cancel="true"/>
    <Button name="hidden" text="Hidden" accesskey="H" width="50" visible="false"/>
    <Button name="off" text="Off" accesskey="O" width="50" enabled="false"/>
    <Container name="closed" visible="false" width="40">
      <Button name="inside" text="Inside" accesskey="T"/>
    </Container>
  </HorizontalLayout>
</Window>)";

struct KeyCase {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> notes;
};

const Step kAltDown{VK_MENU, KF_ALTDOWN, Stroke::Down};
const Step kAltUp{VK_MENU, 0, Stroke::Up};

const KeyCase kCases[] = {
    {"Alt with a letter presses its button, in either case of the layout",
     {kAltDown, {'S', KF_ALTDOWN}, {'G', KF_ALTDOWN}, kAltUp},
     {"setfocus:stop", "click:stop", "setfocus:go", "click:go"}},
    {"A label's letter presses the control it names",
     {{'P', KF_ALTDOWN}},
     {"setfocus:browse", "click:browse"}},
    {"A held Alt and letter press once",
     {{'S', KF_ALTDOWN, Stroke::Down},
      {'S', KF_ALTDOWN, Stroke::Repeat},
      {'S', KF_ALTDOWN, Stroke::Repeat},
      {'S', KF_ALTDOWN, Stroke::Up}},
     {"setfocus:stop", "click:stop"}},
    {"Letters of hidden, disabled or unknown controls press nothing",
     {{'H', KF_ALTDOWN}, {'O', KF_ALTDOWN}, {'T', KF_ALTDOWN}, {'Z', KF_ALTDOWN}},
     {}},
    {"A letter without Alt presses nothing", {{'S'}, {'S', KF_CTRLDOWN | KF_ALTDOWN}}, {}},
    {"Escape presses the cancel button once, also when held",
     {{VK_ESCAPE, 0, Stroke::Down},
      {VK_ESCAPE, 0, Stroke::Repeat},
      {VK_ESCAPE, 0, Stroke::Repeat},
      {VK_ESCAPE, 0, Stroke::Up}},
     {"click:stop"}},
};

class AccessKeySequenceTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(AccessKeySequenceTest, GivesTheNotifications) {
    const KeyCase& c = GetParam();
    TestWindow window(kLayout);
    ASSERT_TRUE(window.Open(400, 60));
    window.GetPaintManager().UpdateNow();
    window.notes.clear();
    for (const Step& step : c.steps) {
        Send(window.GetHWND(), step);
    }
    EXPECT_EQ(KeyNotes(window.notes), c.notes) << c.what;
    ASSERT_TRUE(IsWindow(window.GetHWND())) << "the cancel button, not the window, took Escape";
    window.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Keyboard, AccessKeySequenceTest, ::testing::ValuesIn(kCases),
                         testing_support::NameFromWhat());

std::vector<unsigned char> PixelsOf(CPaintManagerUI& manager, const RECT& rc) {
    manager.UpdateNow();
    cairo_surface_t* surface = manager.GetPaintSurface();
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> pixels;
    for (int y = rc.top; y < rc.bottom; ++y) {
        const unsigned char* row = data + y * stride + rc.left * 4;
        pixels.insert(pixels.end(), row, row + rc.Width() * 4);
    }
    return pixels;
}

TEST(AccessKeyLookTest, TheLetterIsUnderlinedOnlyWhileAltIsHeld) {
    TestWindow window(kLayout);
    ASSERT_TRUE(window.Open(400, 60));
    CPaintManagerUI& manager = window.GetPaintManager();
    const RECT stop = window.Find(L"stop")->GetPos();
    const RECT edit = window.Find(L"path")->GetPos();
    const std::vector<unsigned char> plain = PixelsOf(manager, stop);
    const std::vector<unsigned char> plainEdit = PixelsOf(manager, edit);

    TestInput::KeyDown(window.GetHWND(), VK_MENU, KF_ALTDOWN);
    Pump();
    EXPECT_TRUE(manager.ShowsAccessKeys());
    EXPECT_NE(PixelsOf(manager, stop), plain) << "Alt held: the S of Stop is underlined";
    EXPECT_EQ(PixelsOf(manager, edit), plainEdit) << "a control without a key is unchanged";

    TestInput::KeyUp(window.GetHWND(), VK_MENU);
    Pump();
    EXPECT_FALSE(manager.ShowsAccessKeys());
    EXPECT_EQ(PixelsOf(manager, stop), plain) << "Alt released: the underline is gone";

    TestInput::KeyDown(window.GetHWND(), VK_MENU, KF_ALTDOWN);
    Pump();
    window.SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(manager.ShowsAccessKeys()) << "a window left with Alt down forgets it";
    window.DestroyWindow();
}

}  // namespace
