// Placement of nested layouts, as the layout schema describes it, checked as a table.

#include <gtest/gtest.h>

#include <string>

#include "toolkit/UIlib.h"

using namespace DuiLib;

namespace {

// 400 x 300 client area. Every rectangle below follows from the rules of the schema.
constexpr const wchar_t* kLayout =
    LR"(<Window size="400,300" caption="0,0,0,30" roundcorner="8,6">
  <VerticalLayout name="root" inset="10,10,10,10" childpadding="5">
    <HorizontalLayout name="bar" height="30" childpadding="4">
      <Label name="title"/>
      <Button name="min" width="20"/>
      <Button name="close" width="20" padding="0,5,0,5"/>
    </HorizontalLayout>
    <Container name="body" inset="2,2,2,2">
      <Label name="fill"/>
      <Label name="corner" width="50" height="20"/>
      <Label name="floating" float="true" pos="100,20,160,40"/>
    </Container>
    <HorizontalLayout name="row" height="40" inset="0,5,0,5">
      <Control name="shareA"/>
      <Control name="fixed" pos="0,0,100,0"/>
      <Control name="shareB" maxwidth="60"/>
      <Control name="hidden" visible="false" width="500"/>
    </HorizontalLayout>
    <VerticalLayout name="column" height="60">
      <Control name="top" height="10" padding="3,2,3,0"/>
      <Control name="rest" minheight="40"/>
      <Control name="narrow" width="30" height="5"/>
    </VerticalLayout>
  </VerticalLayout>
</Window>)";

// Expected rectangle of one named control, in client coordinates of the 400 x 300 area.
struct Placement {
    const wchar_t* name;
    RECT pos;
};

// Parents come before their children, so a wrong container shows up before the errors it causes
// below it.
const Placement kExpected[] = {
    {L"root", {0, 0, 400, 300}},
    // Vertical flow inside the inset (10..390 x 10..290): 30 + 5 + body + 5 + 40 + 5 + 60.
    {L"bar", {10, 10, 390, 40}},
    {L"title", {10, 10, 342, 40}},  // shares what the fixed 20 + 4 + 20 + 4 leave
    {L"min", {346, 10, 366, 40}},
    {L"close", {370, 15, 390, 35}},  // padding top and bottom
    {L"body", {10, 45, 390, 180}},   // 280 - 30 - 40 - 60 - 3 * 5 = 135
    {L"fill", {12, 47, 388, 178}},
    {L"corner", {12, 47, 62, 67}},
    {L"floating", {110, 65, 170, 85}},  // relative to the container corner, not its inset
    {L"row", {10, 185, 390, 225}},
    {L"shareA", {10, 190, 230, 220}},  // 380 - 100 = 280; B takes at most 60, A the rest
    {L"fixed", {230, 190, 330, 220}},
    {L"shareB", {330, 190, 390, 220}},
    {L"column", {10, 230, 390, 290}},
    {L"top", {13, 232, 387, 242}},
    {L"rest", {10, 242, 390, 285}},
    {L"narrow", {10, 285, 40, 290}},
};

class LayoutPlacementTest : public ::testing::Test {
protected:
    // The client size is set before the tree is attached and LayoutIfNeeded then computes every
    // rectangle; an ASSERT failing here skips the test body.
    void SetUp() override {
        auto root = builder_.Create(kLayout, nullptr, &manager_);
        ASSERT_TRUE(root);
        manager_.SetClientSize(400, 300);
        ASSERT_TRUE(manager_.AttachDialog(std::move(root)));
        manager_.LayoutIfNeeded();
    }

    CControlUI* Find(const wchar_t* name) { return manager_.FindControl(name); }

    CPaintManagerUI manager_;
    CDialogBuilder builder_;
};

// Prints the name and the actual coordinates, so a failure shows where the control really landed.
void ExpectRect(const RECT& actual, const RECT& expected, const std::wstring& name) {
    EXPECT_EQ(actual, expected) << std::string(name.begin(), name.end()) << " at " << actual.left
                                << "," << actual.top << "," << actual.right << "," << actual.bottom;
}

}  // namespace

TEST_F(LayoutPlacementTest, EveryControlLandsWhereTheSchemaSays) {
    for (const Placement& expected : kExpected) {
        CControlUI* control = Find(expected.name);
        // A missing name stops the loop at once, since GetPos would be called on null.
        ASSERT_NE(control, nullptr) << "missing control";
        ExpectRect(control->GetPos(), expected.pos, expected.name);
    }
}

TEST_F(LayoutPlacementTest, WindowSettingsReachThePaintManager) {
    // The size, caption and roundcorner attributes of Window pass unchanged to the paint manager.
    EXPECT_EQ(manager_.GetInitSize(), (SIZE{400, 300}));
    EXPECT_EQ(manager_.GetCaptionRect(), (RECT{0, 0, 0, 30}));
    EXPECT_EQ(manager_.GetRoundCorner(), (SIZE{8, 6}));
}

TEST_F(LayoutPlacementTest, FindsControlsByNameAndByPoint) {
    EXPECT_EQ(Find(L"nosuchcontrol"), nullptr);
    // (355,20) lies inside min, whose rectangle is 346..366 by 10..40.
    EXPECT_EQ(manager_.FindControl(POINT{355, 20}), Find(L"min"));
    // The float label lies over the fill label and wins.
    EXPECT_EQ(manager_.FindControl(POINT{120, 70}), Find(L"floating"));
    // (20,100) lies in fill but below corner, which ends at y 67, so only fill is hit.
    EXPECT_EQ(manager_.FindControl(POINT{20, 100}), Find(L"fill"));
    // A hidden control is never found, whatever its size.
    Find(L"hidden")->SetVisible(false);
    EXPECT_NE(manager_.FindControl(POINT{300, 200}), Find(L"hidden"));
}

TEST_F(LayoutPlacementTest, HidingAControlGivesItsRoomToTheOthers) {
    // With fixed hidden its 100 pixels go to the sharing controls: shareB stays capped at 60, so
    // shareA gets 380 - 60 = 320, that is 10..330.
    Find(L"fixed")->SetVisible(false);
    manager_.LayoutIfNeeded();
    ExpectRect(Find(L"shareA")->GetPos(), {10, 190, 330, 220}, L"shareA");
    ExpectRect(Find(L"shareB")->GetPos(), {330, 190, 390, 220}, L"shareB");
}

TEST_F(LayoutPlacementTest, PositionsSetByTheProgramSurviveTheNextLayout) {
    // A float control keeps its rectangle relative to its parent.
    Find(L"floating")->SetPos({200, 100, 250, 130});
    // A control in the flow keeps the new size; its parent places it again.
    Find(L"min")->SetPos({0, 0, 40, 30});
    // The client size does not change here, so NeedUpdate is what forces the next LayoutIfNeeded
    // to lay the tree out again.
    manager_.SetClientSize(400, 300);
    manager_.NeedUpdate();
    manager_.LayoutIfNeeded();
    ExpectRect(Find(L"floating")->GetPos(), {200, 100, 250, 130}, L"floating");
    ExpectRect(Find(L"min")->GetPos(), {326, 10, 366, 40}, L"min");
    ExpectRect(Find(L"title")->GetPos(), {10, 10, 322, 40}, L"title");
}

TEST_F(LayoutPlacementTest, ResizingTheWindowLaysTheTreeOutAgain) {
    // Only the width changes: bar widens to 480 inside the inset, and close follows the right edge
    // while keeping its 15..35 vertical padding.
    manager_.SetClientSize(500, 300);
    manager_.LayoutIfNeeded();
    ExpectRect(Find(L"bar")->GetPos(), {10, 10, 490, 40}, L"bar");
    ExpectRect(Find(L"close")->GetPos(), {470, 15, 490, 35}, L"close");
}

TEST(LayoutBuilderTest, ContainersTakeChildrenByIndex) {
    CVerticalLayoutUI column;
    auto* first = new CLabelUI;
    auto* second = new CLabelUI;
    EXPECT_TRUE(column.Add(first));
    // AddAt with index 0 puts second in front of first.
    EXPECT_TRUE(column.AddAt(second, 0));
    // A null child is refused and the count stays at two.
    EXPECT_FALSE(column.Add(static_cast<CControlUI*>(nullptr)));
    EXPECT_EQ(column.GetCount(), 2);
    EXPECT_EQ(column.GetItemAt(0), second);
    EXPECT_EQ(column.GetItemAt(1), first);
    // Indices past the end and negative indices both give null, not an error.
    EXPECT_EQ(column.GetItemAt(2), nullptr);
    EXPECT_EQ(column.GetItemAt(-1), nullptr);
    EXPECT_EQ(first->GetParent(), &column);
    // After second is removed, first moves down to index 0.
    EXPECT_TRUE(column.Remove(second));
    EXPECT_EQ(column.GetItemIndex(first), 0);
    // Removing at an index past the end fails.
    EXPECT_FALSE(column.RemoveAt(5));
}

TEST(LayoutBuilderTest, ClassNamesAndInterfacesFollowTheTags) {
    struct Case {
        const wchar_t* tag;
        const wchar_t* className;
        const wchar_t* interfaceName;
    };
    // HorizontalLayout is checked against "Container" rather than its own name; each tag is built
    // on its own, without a paint manager.
    const Case cases[] = {
        {L"Control", L"ControlUI", L"Control"},
        {L"Container", L"ContainerUI", L"Container"},
        {L"VerticalLayout", L"VerticalLayoutUI", L"VerticalLayout"},
        {L"HorizontalLayout", L"HorizontalLayoutUI", L"Container"},
        {L"Label", L"LabelUI", L"Label"},
        {L"Text", L"TextUI", L"Text"},
        {L"Button", L"ButtonUI", L"Button"},
        {L"Option", L"OptionUI", L"Option"},
        {L"CheckBox", L"CheckBoxUI", L"CheckBox"},
        {L"Combo", L"ComboUI", L"Combo"},
        {L"List", L"ListUI", L"List"},
        {L"ListLabelElement", L"ListLabelElementUI", L"ListItem"},
        {L"Edit", L"EditUI", L"Edit"},
        {L"Progress", L"ProgressUI", L"Progress"},
    };
    for (const Case& c : cases) {
        CDialogBuilder builder;
        auto control = builder.Create(std::wstring(L"<") + c.tag + L" name=\"x\"/>");
        ASSERT_TRUE(control);
        EXPECT_EQ(control->GetClass(), c.className);
        // A supported interface name gives back the control itself.
        EXPECT_EQ(control->GetInterface(c.interfaceName), control.get());
        EXPECT_EQ(control->GetInterface(L"NoSuchInterface"), nullptr);
    }
}

TEST(LayoutBuilderTest, CustomClassesComeFromTheCallback) {
    struct Factory : IDialogBuilderCallback {
        CControlUI* CreateControl(std::wstring_view name) override {
            asked += std::wstring(name) + L";";
            return name == L"Panel" ? new CContainerUI : nullptr;
        }
        std::wstring asked;
    } factory;
    CDialogBuilder builder;
    auto root = builder.Create(
        L"<VerticalLayout><Panel name='p' userdata='id'><Label name='inner'/></Panel>"
        L"<Unknown name='u'/></VerticalLayout>",
        &factory);
    ASSERT_TRUE(root);
    // The callback is asked only for tags the builder does not know, in document order: Panel,
    // then Unknown.
    EXPECT_EQ(factory.asked, L"Panel;Unknown;");
    CControlUI* panel = root->FindControlByName(L"p");
    ASSERT_NE(panel, nullptr);
    // Attributes on a custom element are applied to the control the callback returned.
    EXPECT_EQ(panel->GetUserData(), L"id");
    // Children of a custom control are still built from the file.
    EXPECT_NE(root->FindControlByName(L"inner"), nullptr);
    // When the callback returns null for a tag, nothing is built for that element.
    EXPECT_EQ(root->FindControlByName(L"u"), nullptr);
}

TEST(LayoutBuilderTest, DefaultsApplyBeforeTheElementsOwnAttributes) {
    CPaintManagerUI manager;
    CDialogBuilder builder;
    auto root = builder.Create(
        LR"(<Window><Default name="Label" value="text=&quot;from default&quot; userdata='d'"/>
            <VerticalLayout><Label name="a"/><Label name="b" text="own"/></VerticalLayout></Window>)",
        nullptr, &manager);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->FindControlByName(L"a")->GetText(), L"from default");
    EXPECT_EQ(root->FindControlByName(L"a")->GetUserData(), L"d");
    // The element's own text wins over the default, so defaults must be applied first.
    EXPECT_EQ(root->FindControlByName(L"b")->GetText(), L"own");
}

TEST(LayoutBuilderTest, FontsAreKeptByIndexWithADefault) {
    CPaintManagerUI manager;
    CDialogBuilder builder;
    auto root = builder.Create(
        LR"(<Window><Font id="6" name="DejaVu Sans" size="14"/><Font id="7" name="Serif" size="18" bold="true" default="true"/>
            <Control/></Window>)",
        nullptr, &manager);
    ASSERT_TRUE(root);
    EXPECT_EQ(manager.GetFont(6)->size, 14);
    EXPECT_EQ(manager.GetFont(7)->family, "Serif");
    EXPECT_TRUE(manager.GetFont(7)->bold);
    // An index the layout does not define gives the default font.
    EXPECT_EQ(manager.GetFont(3)->family, "Serif");
}

TEST(LayoutBuilderTest, ValueParsersAcceptTheSchemasFormsOnly) {
    EXPECT_EQ(ParseColor(L"#FF102030"), 0xFF102030u);
    // Six hex digits get a full alpha of FF.
    EXPECT_EQ(ParseColor(L"#102030"), 0xFF102030u);
    EXPECT_EQ(ParseColor(L"0x80FFFFFF"), 0x80FFFFFFu);
    EXPECT_FALSE(ParseColor(L"red"));
    EXPECT_FALSE(ParseColor(L"#12345"));
    EXPECT_FALSE(ParseColor(L"#GG0000"));
    EXPECT_EQ(ParseRect(L" 1, 2 ,3,4"), (RECT{1, 2, 3, 4}));
    EXPECT_FALSE(ParseRect(L"1,2,3"));
    EXPECT_FALSE(ParseRect(L"1,2,3,4,5"));
    EXPECT_FALSE(ParseRect(L"1,,3,4"));
    EXPECT_EQ(ParseInt(L"-12"), -12);
    // 99999999999 does not fit in 32 bits, so it is refused rather than wrapped.
    EXPECT_FALSE(ParseInt(L"99999999999"));
    EXPECT_FALSE(ParseBool(L"yes"));
    ImageDesc image = ParseImageDesc(L"file='a.png' source='1,2,3,4' dest='5,6,7,8' fade='300'");
    EXPECT_EQ(image.file, L"a.png");
    EXPECT_EQ(image.source, (RECT{1, 2, 3, 4}));
    EXPECT_EQ(image.dest, (RECT{5, 6, 7, 8}));
    // A fade of 300 comes back clamped to 255.
    EXPECT_EQ(image.fade, 255);
    // Text without any key='value' pair is taken as the file name alone.
    EXPECT_EQ(ParseImageDesc(L"plain.png").file, L"plain.png");
    EXPECT_TRUE(ParseImageDesc(L"").IsEmpty());
}

TEST(LayoutPosTest, APosWithoutFloatGivesTheControlItsWidthAndHeightInTheFlow) {
    // Only the size of such a pos counts: the control stays where the flow puts it.
    constexpr const wchar_t* kSized =
        LR"(<Window size="400,300">
  <VerticalLayout name="root">
    <Control name="sized" pos="5,5,45,25"/>
    <Control name="rest"/>
  </VerticalLayout>
</Window>)";
    CPaintManagerUI manager;
    CDialogBuilder builder;
    auto root = builder.Create(kSized, nullptr, &manager);
    ASSERT_TRUE(root);
    manager.SetClientSize(400, 300);
    ASSERT_TRUE(manager.AttachDialog(std::move(root)));
    manager.LayoutIfNeeded();
    // pos "5,5,45,25" gives only a size, 45 - 5 = 40 by 25 - 5 = 20; the flow places the control
    // at 0,0 since root has no inset.
    ExpectRect(manager.FindControl(L"sized")->GetPos(), {0, 0, 40, 20}, L"sized");
    // rest takes the remaining height, from 20 down to 300.
    ExpectRect(manager.FindControl(L"rest")->GetPos(), {0, 20, 400, 300}, L"rest");
}
