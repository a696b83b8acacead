// What a screen reader is told about controls, worked out from real control trees in
// headless windows: roles, names (texts, translated tooltips, the words beside unlabelled
// fields), the window's name and the order children are walked in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../toolkit/Headless.h"
#include "toolkit/access/AccessDescription.h"

using namespace DuiLib;

namespace {

// A caption bar, the licence row as the options window lays it out (a check box, then
// words and links on one row), a field and a combo with their labels on the left, a hidden
// row, and an icon-only button.
constexpr const wchar_t* kLayout =
    LR"(<Window size="400,300" caption="0,0,0,30">
  <VerticalLayout>
    <HorizontalLayout height="30">
      <Label name="caption" text="Setup"/>
      <Button name="close" width="30" tooltip="Close"/>
    </HorizontalLayout>
    <Container height="40">
      <CheckBox name="accept" float="true" pos="10,10,26,26"/>
      <Label name="words" float="true" pos="32,8,120,28" text="I accept"/>
      <Text name="terms" float="true" pos="120,8,160,28" text="terms"/>
      <Label name="far" float="true" pos="300,8,380,28" text="far away"/>
    </Container>
    <HorizontalLayout height="28">
      <Label name="folderLabel" text="Folder" width="80"/>
      <Edit name="folder" text="/opt/x" width="200"/>
      <Button name="browse" width="30"/>
    </HorizontalLayout>
    <HorizontalLayout height="28">
      <Label name="languageLabel" text="Language" width="80"/>
      <Combo name="language" width="120">
        <ListLabelElement text="English"/>
        <ListLabelElement text="Deutsch"/>
      </Combo>
    </HorizontalLayout>
    <HorizontalLayout name="hiddenRow" height="28" visible="false">
      <Label text="Proxy" width="80"/>
      <Edit name="proxy" width="100"/>
      <CheckBox name="remember" width="16"/>
      <Label text="Remember it" width="100"/>
    </HorizontalLayout>
    <Button name="go" text="Go" height="30"/>
    <Progress name="bar" height="10"/>
    <Control name="picture" bkimage="file='none.png'" height="10"/>
    <Control name="spacer"/>
  </VerticalLayout>
</Window>)";

class AccessDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(window.Open(400, 300), nullptr); }
    void TearDown() override { window.DestroyWindow(); }

    CControlUI& At(const wchar_t* name) {
        CControlUI* control = window.Find(name);
        EXPECT_NE(control, nullptr) << Narrow(name);
        return *control;
    }

    headless::TestWindow window{kLayout};
};

TEST_F(AccessDescriptionTest, EachControlKindHasItsRole) {
    struct Row {
        const wchar_t* name;
        AccessRole role;
    } rows[] = {
        {L"caption", AccessRole::Label},     {L"close", AccessRole::PushButton},
        {L"accept", AccessRole::CheckBox},   {L"terms", AccessRole::Link},
        {L"folder", AccessRole::Entry},      {L"language", AccessRole::ComboBox},
        {L"bar", AccessRole::ProgressBar},   {L"picture", AccessRole::Image},
        {L"spacer", AccessRole::Panel},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(RoleOf(At(row.name)), row.role) << Narrow(row.name);
    }
    auto& combo = static_cast<CContainerUI&>(At(L"language"));
    EXPECT_EQ(RoleOf(*combo.GetItemAt(0)), AccessRole::ListItem);
}

TEST_F(AccessDescriptionTest, NamesComeFromTextTooltipOrTheWordsBeside) {
    struct Row {
        const wchar_t* name;
        const wchar_t* expected;
    } rows[] = {
        {L"go", L"Go"},                  // its text
        {L"close", L"Close"},            // icon only: its tooltip
        {L"accept", L"I accept terms"},  // the run of words to its right, not the far one
        {L"folder", L"Folder"},          // a field: the label left of it, not its content
        {L"language", L"Language"},      // a combo: the label, not the chosen item
        {L"browse", L""},                // nothing names it
        // On a panel never shown, so never placed: the neighbours in the layout name them.
        {L"proxy", L"Proxy"},
        {L"remember", L"Remember it"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(AccessName(At(row.name)), row.expected) << Narrow(row.name);
    }
}

TEST_F(AccessDescriptionTest, TooltipNamesFollowTheWindowsLanguage) {
    window.GetPaintManager().SetToolTipTranslator(
        [](const std::wstring& text) { return text == L"Close" ? L"閉じる" : text; });
    EXPECT_EQ(AccessName(At(L"close")), L"閉じる");
    // The tooltip is the name already: no description repeats it.
    EXPECT_EQ(AccessDescription(At(L"close")), L"");
    At(L"go").SetToolTip(L"Close");
    EXPECT_EQ(AccessDescription(At(L"go")), L"閉じる");
}

TEST_F(AccessDescriptionTest, AHiddenLabelNamesNothing) {
    At(L"words").SetVisible(false);
    EXPECT_EQ(AccessName(At(L"accept")), L"");
}

TEST_F(AccessDescriptionTest, TheWindowIsNamedByItsCaptionLabel) {
    EXPECT_EQ(WindowAccessName(window.GetPaintManager(), L"TestWindow"), L"Setup");
    At(L"caption").SetVisible(false);
    EXPECT_EQ(WindowAccessName(window.GetPaintManager(), L"TestWindow"), L"TestWindow");
}

TEST_F(AccessDescriptionTest, FocusableControlsAreTheOnesTheKeyboardReaches) {
    EXPECT_TRUE(IsFocusable(At(L"go")));
    EXPECT_TRUE(IsFocusable(At(L"folder")));
    EXPECT_TRUE(IsFocusable(At(L"terms")));
    EXPECT_FALSE(IsFocusable(At(L"words")));
    EXPECT_FALSE(IsFocusable(At(L"bar")));
}

std::vector<std::string> Names(const std::vector<CControlUI*>& controls) {
    std::vector<std::string> names;
    for (CControlUI* control : controls) {
        names.push_back(Narrow(control->GetName()));
    }
    return names;
}

TEST(AccessChildrenTest, ChildrenFollowTheTabOrderAndLabelsKeepToTheFieldTheyPrecede) {
    headless::TestWindow window(
        LR"(<Window size="300,200">
  <VerticalLayout name="root">
    <Label name="intro" text="Intro" height="20"/>
    <Label name="secondLabel" text="Second" height="20"/>
    <Button name="second" text="B" taborder="2" height="20"/>
    <Label name="firstLabel" text="First" height="20"/>
    <Button name="first" text="A" taborder="1" height="20"/>
    <Label name="tail" text="Tail" height="20"/>
    <HorizontalLayout name="row" height="20">
      <Button name="inRow" text="C"/>
    </HorizontalLayout>
    <Combo name="combo" height="20"><ListLabelElement text="x"/></Combo>
    <Label name="end" text="End" height="20"/>
  </VerticalLayout>
</Window>)");
    ASSERT_NE(window.Open(300, 200), nullptr);
    std::vector<std::string> expected{"firstLabel", "first", "intro", "secondLabel", "second",
                                      "tail", "row", "combo", "end"};
    EXPECT_EQ(Names(AccessChildren(*window.Find(L"root"))), expected);
    // A combo's items belong to its list, not to the combo itself.
    EXPECT_TRUE(AccessChildren(*window.Find(L"combo")).empty());
    window.DestroyWindow();
}

}  // namespace
