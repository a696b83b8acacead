#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <pugixml.hpp>
#include <regex>

#include "SkinFixture.h"
#include "app/TextConversion.h"
#include "support/CapturedDiagnostics.h"
#include "support/TestSupport.h"
#include "ui/ConfirmDialog.h"
#include "ui/DownloadFrame.h"
#include "ui/MainWindow.h"

using DuiLib::CControlUI;
using skin_test::BuildLayout;
using skin_test::StandInClasses;

namespace {

// Kinds as the window code tests or uses them: a class name, or an interface that a whole
// family answers (every label-like control answers "Label", every container "Container").
struct Kind {
    const wchar_t* className;  // exact GetClass, or null
    const wchar_t* interface;  // GetInterface that must answer, or null
};
constexpr Kind kButton{L"ButtonUI", nullptr};
constexpr Kind kLabel{nullptr, L"Label"};
constexpr Kind kClickableLabel{L"TextUI", nullptr};
constexpr Kind kCheckBox{L"CheckBoxUI", nullptr};
constexpr Kind kCombo{L"ComboUI", nullptr};
constexpr Kind kEdit{L"EditUI", nullptr};
constexpr Kind kHorizontal{L"HorizontalLayoutUI", nullptr};
constexpr Kind kVertical{L"VerticalLayoutUI", nullptr};
constexpr Kind kContainer{nullptr, L"Container"};
constexpr Kind kControl{nullptr, L"Control"};

struct Expected {
    const wchar_t* name;
    Kind kind;
};

const std::vector<Expected> kMainControls = {
    {L"closebtn", kButton},
    {L"minbtn", kButton},
    {L"maxbtn", kButton},
    {L"restorebtn", kButton},
    {L"InstallNow", kButton},
    {L"LicenseTps", kLabel},
    {L"LicenseAnd", kLabel},
    {L"LicenseClick", kClickableLabel},
    {L"PrivacyClick", kClickableLabel},
    {L"CustomInstall", kButton},
    {L"customHorizeontalLayout", kHorizontal},
    {L"Language", kLabel},
    {L"InstallationPath", kLabel},
    {L"Experience", kLabel},
    {L"Languagecombo", kCombo},
    {L"filepathedit", kEdit},
    {L"filepathbtn", kButton},
    {L"chkOption", kCheckBox},
    {L"chkExperience", kCheckBox},
    {L"VerticalLayout_background", kVertical},
};

const std::vector<Expected> kDownloadControls = {
    {L"DownloadCtrl", kContainer},
    {L"AnimLayout", kVertical},
    {L"Download_PageAnima_Title", kLabel},
    {L"Download_PageAnima_TextOne", kLabel},
    {L"Download_PageAnima_TextTow", kLabel},
    {L"minbtn", kButton},
    {L"closebtn", kButton},
    {L"maxbtn", kButton},
    {L"restorebtn", kButton},
    {L"StartNow", kButton},
    {L"Restartdownload", kButton},
    {L"Offlinedownload", kButton},
    {L"RestartInstall", kButton},
    {L"OfflinedownloadInstall", kButton},
    {L"Title", kLabel},
    {L"HorzontalLayout_Download_Nomal", kHorizontal},
    {L"HorzontalLayout_Download_Offline", kHorizontal},
    {L"HorzontalLayout_Install_Error", kHorizontal},
    {L"Download_Page_Nomal", kContainer},
    {L"Download_Page_Offline", kContainer},
    {L"Download_Page_Over", kContainer},
    {L"Download_Page_Error", kContainer},
    {L"VerticalLayout_background", kVertical},
    {L"DownloadLable", kLabel},
    {L"DownloadNow", kLabel},
    {L"Download_PageNomal_Title", kLabel},
    {L"Download_PageNomal_Text", kLabel},
    {L"Download_PageOffline_Title", kLabel},
    {L"Download_PageOffline_Text", kLabel},
    {L"Download_PageOver_Title", kLabel},
    {L"Download_PageOver_Text", kLabel},
    {L"Download_PageError_Title", kLabel},
    {L"Download_PageError_Text", kLabel},
};

const std::vector<Expected> kDialogControls = {
    {L"TipTitle", kLabel},  {L"TipstextTitle", kLabel}, {L"Tipstext", kLabel},
    {L"Quitbtn", kButton},  {L"Cancelbtn", kButton},    {L"closebtn", kButton},
    {L"msg_img", kControl},
};

struct LayoutCase {
    const wchar_t* file;
    const std::vector<Expected>* controls;
    const std::vector<std::wstring>* textControls;
    int width;
    int height;
};

const LayoutCase kLayouts[] = {
    {L"MainUI.xml", &kMainControls, &CMainWindow::kTextControls, 650, 520},
    {L"DownloadUI.xml", &kDownloadControls, &CDownloadFrame::kTextControls, 650, 520},
    {L"QuitUI.xml", &kDialogControls, &CConfirmDialog::kTextControls, 454, 242},
    {L"CloseUI.xml", &kDialogControls, &CConfirmDialog::kTextControls, 454, 242},
    {L"InstallCheckUI.xml", &kDialogControls, &CConfirmDialog::kTextControls, 454, 242},
};

std::string KindText(const Kind& kind) {
    return ToUtf8(kind.className ? kind.className : kind.interface);
}

bool IsOfKind(CControlUI* control, const Kind& kind) {
    if (kind.className && control->GetClass() != kind.className) {
        return false;
    }
    return !kind.interface || control->GetInterface(kind.interface) != nullptr;
}

}  // namespace

class SkinLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(SkinLayouts, HoldEveryControlTheWindowLooksUpWithItsKind) {
    const LayoutCase& c = GetParam();
    StandInClasses classes;
    const auto root = BuildLayout(c.file, &classes);
    ASSERT_TRUE(root) << ToUtf8(c.file);
    for (const Expected& expected : *c.controls) {
        CControlUI* control = root->FindControlByName(expected.name);
        ASSERT_NE(control, nullptr) << ToUtf8(expected.name);
        EXPECT_TRUE(IsOfKind(control, expected.kind))
            << ToUtf8(expected.name) << " is " << ToUtf8(control->GetClass()) << ", not "
            << KindText(expected.kind);
    }
}

TEST_P(SkinLayouts, GiveEveryTranslatedControlItsMessageId) {
    const LayoutCase& c = GetParam();
    const auto root = BuildLayout(c.file, nullptr);
    ASSERT_TRUE(root);
    for (const std::wstring& name : *c.textControls) {
        CControlUI* control = root->FindControlByName(name);
        ASSERT_NE(control, nullptr) << ToUtf8(name);
        EXPECT_FALSE(control->GetUserData().empty()) << ToUtf8(name);
        // Until the window translates it, the control shows its English text.
        EXPECT_EQ(control->GetText(), control->GetUserData()) << ToUtf8(name);
    }
}

TEST_P(SkinLayouts, HaveTheWindowSize) {
    const LayoutCase& c = GetParam();
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file((skin_test::SkinFolder() + ToUtf8(c.file)).c_str()));
    EXPECT_EQ(std::string(document.child("Window").attribute("size").value()),
              std::to_string(c.width) + "," + std::to_string(c.height));
}

INSTANTIATE_TEST_SUITE_P(Skin, SkinLayouts, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             std::string name = ToUtf8(info.param.file);
                             return name.substr(0, name.find('.'));
                         });

TEST(SkinLayout, EveryLayoutBuildsWithoutAReport) {
    for (const wchar_t* file :
         {L"MainUI.xml", L"DownloadUI.xml", L"Download_SubUI.xml", L"QuitUI.xml", L"CloseUI.xml",
          L"InstallCheckUI.xml", L"FolderUI.xml"}) {
        testing_support::CapturedDiagnostics captured;
        StandInClasses classes;
        DuiLib::CPaintManagerUI manager;
        EXPECT_TRUE(BuildLayout(file, &classes, &manager)) << ToUtf8(file);
        EXPECT_EQ(captured.Lines(), std::vector<std::string>{}) << ToUtf8(file);
    }
}

TEST(SkinLayout, TheDownloadWindowAsksForBothCustomClassesByTheirNames) {
    StandInClasses classes;
    ASSERT_TRUE(BuildLayout(L"DownloadUI.xml", &classes));
    EXPECT_EQ(classes.asked, (std::vector<std::wstring>{L"AnimLayout", L"DownloadCtrl"}));
}

TEST(SkinLayout, TheDownloadingPageIsWhatTheLayoutShowsFirst) {
    StandInClasses classes;
    const auto root = BuildLayout(L"DownloadUI.xml", &classes);
    ASSERT_TRUE(root);
    const auto visible = [&](const wchar_t* name) {
        CControlUI* control = root->FindControlByName(name);
        return control && control->IsVisible();
    };
    // The close button too: it is the way out of a download (it asks first).
    for (const wchar_t* name : {L"minbtn", L"closebtn", L"AnimLayout", L"DownloadCtrl",
                                L"HorzontalLayout_Download_Nomal", L"Download_Page_Nomal"}) {
        EXPECT_TRUE(visible(name)) << ToUtf8(name);
    }
    for (const wchar_t* name :
         {L"maxbtn", L"restorebtn", L"StartNow", L"Title", L"HorzontalLayout_Download_Offline",
          L"HorzontalLayout_Install_Error", L"Download_Page_Offline", L"Download_Page_Over",
          L"Download_Page_Error"}) {
        EXPECT_FALSE(visible(name)) << ToUtf8(name);
    }
}

TEST(SkinLayout, TheMainWindowStartsWithoutItsCustomPanel) {
    const auto root = BuildLayout(L"MainUI.xml");
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->FindControlByName(L"customHorizeontalLayout")->IsVisible());
    EXPECT_TRUE(root->FindControlByName(L"InstallNow")->IsVisible());
}

// At its full height the custom panel holds its three rows without scrolling: a scroll bar
// shows only where the room is really smaller (a low screen).
TEST(SkinLayout, TheCustomPanelFitsItsRowsWithoutScrollingAtFullHeight) {
    const auto root = BuildLayout(L"MainUI.xml");
    ASSERT_TRUE(root);
    CControlUI* panel = root->FindControlByName(L"customHorizeontalLayout");
    panel->SetVisible(true);
    root->Place({0, 0, 650, 640});
    CControlUI* lastRow = root->FindControlByName(L"chkExperience");
    auto* rows = dynamic_cast<DuiLib::CVerticalLayoutUI*>(lastRow->GetParent()->GetParent());
    ASSERT_NE(rows, nullptr);
    rows->RevealChild(lastRow);
    EXPECT_EQ(rows->GetScrollOffset(), 0);
    EXPECT_LE(lastRow->GetPos().bottom, panel->GetPos().bottom);
    root->Place({0, 0, 650, 600});
    rows->RevealChild(lastRow);
    EXPECT_GT(rows->GetScrollOffset(), 0) << "a lower window scrolls the rows";
}

// The progress panel addresses the row's parts by index: status, bar, detail, speed, percent.
TEST(SkinLayout, TheProgressRowHasItsFivePartsInOrder) {
    const auto row = BuildLayout(L"Download_SubUI.xml");
    ASSERT_TRUE(row);
    auto* container = static_cast<DuiLib::CContainerUI*>(row->GetInterface(L"Container"));
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->GetCount(), 5);
    EXPECT_NE(container->GetItemAt(1)->GetInterface(L"Progress"), nullptr);
    for (int index : {0, 2, 3, 4}) {
        EXPECT_NE(container->GetItemAt(index)->GetInterface(L"Label"), nullptr) << index;
        EXPECT_EQ(container->GetItemAt(index)->GetInterface(L"Progress"), nullptr) << index;
    }
}

// A button is the default (Enter presses it) exactly when it is drawn as the primary one, on
// every page of every window.
TEST(SkinLayout, EnterPressesTheButtonDrawnAsTheDefault) {
    for (const auto& entry : std::filesystem::directory_iterator(skin_test::SkinFolder())) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        pugi::xml_document document;
        ASSERT_TRUE(document.load_file(entry.path().c_str())) << entry.path();
        for (const pugi::xpath_node& node : document.select_nodes("//Button")) {
            const pugi::xml_node button = node.node();
            const bool drawnPrimary = std::string(button.attribute("normalimage").value())
                                          .find("btn_primary_normal.png") != std::string::npos;
            EXPECT_EQ(button.attribute("default").as_bool(), drawnPrimary)
                << entry.path().filename() << " " << button.attribute("name").value();
        }
    }
}

namespace contrast {

double Channel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance of an opaque colour, channels 0..255.
double Luminance(int r, int g, int b) {
    return 0.2126 * Channel(r / 255.0) + 0.7152 * Channel(g / 255.0) + 0.0722 * Channel(b / 255.0);
}

double Ratio(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The lowest contrast of `textLuminance` against the opaque pixels of a picture inside a
// rectangle (picture pixels), and how many pixels were looked at.
std::pair<double, int> LowestAgainst(const std::string& file, double textLuminance,
                                     DuiLib::RECT area) {
    cairo_surface_t* picture = cairo_image_surface_create_from_png(file.c_str());
    EXPECT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS) << file;
    double lowest = 100;
    int counted = 0;
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    for (int y = std::max(area.top, 0); y < std::min<int>(area.bottom, height); ++y) {
        for (int x = std::max(area.left, 0); x < std::min<int>(area.right, width); ++x) {
            const unsigned char* px = data + y * stride + x * 4;  // B, G, R, A
            if (px[3] != 255) {
                continue;  // the rounded edge, blended with what lies behind
            }
            lowest = std::min(lowest, Ratio(textLuminance, Luminance(px[2], px[1], px[0])));
            ++counted;
        }
    }
    cairo_surface_destroy(picture);
    return {lowest, counted};
}

}  // namespace contrast

// The text of the primary buttons (white) and the links meet 4.5:1 against what they are drawn
// on: every opaque pixel of each face the button can show with text on it, at both sizes, and
// the options window's background under each link.
TEST(SkinContrast, PrimaryButtonTextAndLinksMeetFourAndAHalfToOne) {
    const std::string skin = skin_test::SkinFolder() + "/";
    const double white = contrast::Luminance(255, 255, 255);
    for (const char* face : {"btn_primary_normal", "btn_primary_hot", "btn_primary_pushed"}) {
        for (const auto& [suffix, side] : {std::pair{".png", 1}, std::pair{"@2x.png", 2}}) {
            const auto [lowest, counted] =
                contrast::LowestAgainst(skin + face + suffix, white, {0, 0, 48 * side, 40 * side});
            EXPECT_GT(counted, 0) << face << suffix;
            EXPECT_GE(lowest, 4.5) << face << suffix;
        }
    }
    pugi::xml_document main;
    ASSERT_TRUE(main.load_file((skin + "MainUI.xml").c_str()));
    int links = 0;
    for (const pugi::xpath_node& node : main.select_nodes("//Text")) {
        const pugi::xml_node link = node.node();
        const unsigned color =
            std::stoul(std::string(link.attribute("textcolor").value()).substr(1), nullptr, 16);
        const double text =
            contrast::Luminance((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
        int left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_EQ(
            std::sscanf(link.attribute("pos").value(), "%d,%d,%d,%d", &left, &top, &right, &bottom),
            4);
        for (const char* background : {"Main.png", "Main_Big.png"}) {
            const auto [lowest, counted] =
                contrast::LowestAgainst(skin + background, text, {left, top, right, bottom});
            EXPECT_GT(counted, 0) << link.attribute("name").value();
            EXPECT_GE(lowest, 4.5) << link.attribute("name").value() << " on " << background;
        }
        ++links;
    }
    EXPECT_EQ(links, 2) << "the licence and privacy links";
}

// Every picture a layout names, and every picture the windows set by name, is in the skin
// folder with the size the windows are drawn at.
TEST(SkinPictures, AreAllPresentAtTheirSizes) {
    const std::regex file(R"re(file='([^']+)')re");
    std::set<std::string> named;
    for (const auto& entry : std::filesystem::directory_iterator(skin_test::SkinFolder())) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        const std::string text = testing_support::ReadFile(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), file), end; it != end; ++it) {
            named.insert((*it)[1]);
        }
    }
    const std::map<std::string, std::pair<int, int>> setByCode = {
        {"Main.png", {650, 520}},
        {"Main_Big.png", {650, 640}},
        {"NetFaild.png", {650, 520}},
        {"Download.png", {650, 520}},
        {"InstallFaild.png", {650, 520}},
        {"Download_Pic1.png", {650, 328}},
        {"Download_Pic2.png", {650, 328}},
        {"Download_Pic3.png", {650, 328}},
        {"Download_Pic4.png", {650, 328}},
        {"inquiry.png", {56, 56}},
        {"Sigh.png", {56, 56}},
    };
    for (const auto& [name, size] : setByCode) {
        named.insert(name);
    }
    for (const std::string& name : named) {
        const std::string path = skin_test::SkinFolder() + name;
        cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
        EXPECT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS) << name;
        if (const auto size = setByCode.find(name); size != setByCode.end()) {
            EXPECT_EQ(cairo_image_surface_get_width(picture), size->second.first) << name;
            EXPECT_EQ(cairo_image_surface_get_height(picture), size->second.second) << name;
        }
        cairo_surface_destroy(picture);
    }
}
