// What the toolkit reports about the layouts it builds, read through its diagnostics sink:
// every attribute it cannot use is named once with its control, and nothing else is said.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/CapturedDiagnostics.h"
#include "toolkit/UIlib.h"

using namespace DuiLib;
using testing_support::CapturedDiagnostics;

namespace {

using Lines = std::vector<std::string>;

// Builds the layout (a lone control, or a whole window) and returns what was reported.
// Pictures are looked up under the resource folder: only their file names are kept.
Lines ReportsOf(const std::wstring& layout) {
    CapturedDiagnostics captured;
    CPaintManagerUI manager;
    CDialogBuilder builder;
    auto root = builder.Create(layout, nullptr, &manager);
    EXPECT_TRUE(root) << builder.GetLastErrorText();
    Lines lines = captured.Lines();
    for (std::string& line : lines) {
        if (auto at = line.find("'/"); at != std::string::npos) {
            line.erase(at + 1, line.rfind('/') - at);
        }
    }
    return lines;
}

struct ReportCase {
    const char* what;
    const wchar_t* layout;
    Lines expected;
};

void ExpectReports(const std::vector<ReportCase>& cases) {
    for (const ReportCase& c : cases) {
        EXPECT_EQ(ReportsOf(c.layout), c.expected) << c.what;
    }
}

}  // namespace

TEST(ToolkitDiagnosticsTest, EachAttributeAControlCannotUseIsReportedOnceWithItsControl) {
    ExpectReports({
        {"control: unknown attribute",
         LR"(<Control name="c" colour="red"/>)",
         {"<ControlUI name='c'>: unknown attribute 'colour'"}},
        {"control: number, colour, rectangle, word, size",
         LR"(<Control name="c" width="wide" bkcolor="red" padding="1,2,3" cursor="beam"
                      borderround="4"/>)",
         {"<ControlUI name='c'>: bad value 'wide' for 'width'",
          "<ControlUI name='c'>: bad value 'red' for 'bkcolor'",
          "<ControlUI name='c'>: bad value '1,2,3' for 'padding'",
          "<ControlUI name='c'>: bad value 'beam' for 'cursor'",
          "<ControlUI name='c'>: bad value '4' for 'borderround'"}},
        {"control: state look colour and float position",
         LR"(<Button name="b" hotbkcolor="#12345" pos="0,0,10"/>)",
         {"<ButtonUI name='b'>: bad value '#12345' for 'hotbkcolor'",
          "<ButtonUI name='b'>: bad value '0,0,10' for 'pos'"}},
        {"container",
         LR"(<HorizontalLayout name="row" inset="1,2,3" childpadding="x"/>)",
         {"<HorizontalLayoutUI name='row'>: bad value '1,2,3' for 'inset'",
          "<HorizontalLayoutUI name='row'>: bad value 'x' for 'childpadding'"}},
        {"combo: own attributes and item look",
         LR"(<Combo name="lang" dropheight="tall" dropbkcolor="blue" arrowcolor="#GG0000"
                    itemtextcolor="black" itemheight="big" dropshadow="1"/>)",
         {"<ComboUI name='lang'>: bad value 'tall' for 'dropheight'",
          "<ComboUI name='lang'>: bad value 'blue' for 'dropbkcolor'",
          "<ComboUI name='lang'>: bad value '#GG0000' for 'arrowcolor'",
          "<ComboUI name='lang'>: bad value 'black' for 'itemtextcolor'",
          "<ComboUI name='lang'>: bad value 'big' for 'itemheight'",
          "<ComboUI name='lang'>: unknown attribute 'dropshadow'"}},
        {"list and its items",
         LR"(<List name="l" itemfont="bold" itemtextpadding="1" rows="3">
               <ListLabelElement name="i" selected="maybe"/></List>)",
         {"<ListUI name='l'>: bad value 'bold' for 'itemfont'",
          "<ListUI name='l'>: bad value '1' for 'itemtextpadding'",
          "<ListUI name='l'>: unknown attribute 'rows'",
          "<ListLabelElementUI name='i'>: bad value 'maybe' for 'selected'"}},
        {"option and check box",
         LR"(<VerticalLayout><Option name="o" selected="yes" group="g"/>
               <CheckBox name="k" selected="1" tristate="true"/></VerticalLayout>)",
         {"<OptionUI name='o'>: bad value 'yes' for 'selected'",
          "<CheckBoxUI name='k'>: bad value '1' for 'selected'",
          "<CheckBoxUI name='k'>: unknown attribute 'tristate'"}},
        {"progress",
         LR"(<Progress name="p" value="half" max="" forecolor="green" horizontal="no"/>)",
         {"<ProgressUI name='p'>: bad value 'half' for 'value'",
          "<ProgressUI name='p'>: bad value '' for 'max'",
          "<ProgressUI name='p'>: bad value 'green' for 'forecolor'",
          "<ProgressUI name='p'>: bad value 'no' for 'horizontal'"}},
        {"edit",
         LR"(<Edit name="e" maxchar="many" password="on" wantreturn="2" selbkcolor="x"/>)",
         {"<EditUI name='e'>: bad value 'many' for 'maxchar'",
          "<EditUI name='e'>: bad value 'on' for 'password'",
          "<EditUI name='e'>: bad value '2' for 'wantreturn'",
          "<EditUI name='e'>: bad value 'x' for 'selbkcolor'"}},
        {"window",
         LR"(<Window size="big" caption="0,0" colour="red"><Control/></Window>)",
         {"<Window>: bad value 'big' for 'size'", "<Window>: bad value '0,0' for 'caption'",
          "<Window>: unknown attribute 'colour'"}},
        {"a well-formed window says nothing",
         LR"(<Window size="400,300" caption="0,0,0,30" roundcorner="8,6" bkcolor="#FFFFFFFF">
               <Font id="0" name="DejaVu Sans" size="12" default="true"/>
               <Default name="Button" value="hotbkcolor=&quot;#FF102030&quot;"/>
               <VerticalLayout name="root" inset="10,10,10,10" childpadding="5">
                 <Combo name="lang" dropheight="120" itemtextcolor="#FF000000"/>
                 <List name="l" itemheight="20"><ListLabelElement text="a" selected="true"/></List>
                 <Option name="o" selected="true" group="g"/>
                 <Progress name="p" min="0" max="100" value="40" forecolor="#FF00FF00"/>
                 <Edit name="e" maxchar="260" readonly="false"/>
                 <Button name="b" pos="0,0,60,20" cursor="hand" borderround="4,4"/>
               </VerticalLayout></Window>)",
         {}},
    });
}

TEST(ToolkitDiagnosticsTest, LayoutStructureProblemsAreReportedAndSkipped) {
    ExpectReports({
        {"unknown class",
         LR"(<VerticalLayout><Nothing/><Label/></VerticalLayout>)",
         {"unknown control class <Nothing>; skipped"}},
        {"children of a plain control",
         LR"(<VerticalLayout><Label><Button/></Label></VerticalLayout>)",
         {"<Label> holds no controls; <Button> skipped"}},
        {"second root",
         LR"(<Window><Control/><Label/></Window>)",
         {"<Window> holds one root control; <Label> skipped"}},
        {"picture that does not load and unknown picture key",
         LR"(<Control name="c" bkimage="file='missing-picture.png' glow='1'"/>)",
         {"unknown picture key 'glow'", "cannot read picture 'missing-picture.png'"}},
    });
}

TEST(ToolkitDiagnosticsTest, ALayoutThatCannotBeBuiltIsReportedOnceAsTheBuildersError) {
    CapturedDiagnostics captured;
    CDialogBuilder builder;
    EXPECT_FALSE(builder.Create(L"<Window><Font/></Window>"));
    EXPECT_EQ(captured.Lines(), Lines{"layout text: no root control"});
    EXPECT_EQ(builder.GetLastErrorText(), "toolkit: layout text: no root control");
}

TEST(ToolkitDiagnosticsTest, WithoutAHandlerALineGoesToStandardErrorAndAHandlerIsRestored) {
    testing::internal::CaptureStderr();
    ReportDiagnostic("first");
    {
        CapturedDiagnostics captured;
        ReportDiagnostic("second");
        EXPECT_EQ(captured.Lines(), Lines{"second"});
    }
    ReportDiagnostic("third");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "toolkit: first\ntoolkit: third\n");
}

TEST(ToolkitDiagnosticsTest, LinesFromSeveralThreadsAllReachTheHandlerWhileItIsSwapped) {
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::vector<std::string> outer;
    DiagnosticsHandler previous =
        SetDiagnosticsHandler([&](std::string_view line) { outer.emplace_back(line); });
    int inner = 0;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t] {
                for (int i = 0; i < kLines; ++i) {
                    ReportDiagnostic("thread " + std::to_string(t));
                }
            });
        }
        // Swapping to a counter and back while the threads report: no line is lost or
        // delivered to a handler after it was replaced.
        for (int round = 0; round < 50; ++round) {
            DiagnosticsHandler mine = SetDiagnosticsHandler([&](std::string_view) { ++inner; });
            SetDiagnosticsHandler(std::move(mine));
        }
    }
    SetDiagnosticsHandler(std::move(previous));
    EXPECT_EQ(outer.size() + static_cast<std::size_t>(inner), std::size_t{kThreads * kLines});
    for (const std::string& line : outer) {
        EXPECT_EQ(line.rfind("thread ", 0), 0u) << line;
    }
}
