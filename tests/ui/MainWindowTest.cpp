#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "UiFixture.h"
#include "app/InstallPublic.h"
#include "app/LanguageManager.h"
#include "app/TextConversion.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"
#include "toolkit/render/TextLayout.h"
#include "toolkit/window/FolderBrowser.h"
#include "ui/MainWindow.h"
#include "ui/ProductFolder.h"

using namespace DuiLib;
using testing_support::BinDir;

namespace {

constexpr const char* kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "VT-CX-5B0D8E47-C13A-4A92-B7E6-0F4C91D2E385_is1";

TEST(ProductFolderRule, TypedAndChosenFoldersEndInTheProductFolder) {
    struct Case {
        const wchar_t* path;
        const wchar_t* typed;
        const wchar_t* chosen;
    };
    const wchar_t* const product = L"/VeltranoCorvexa";
    for (const Case& c : {
             Case{L"/opt", L"/opt/VeltranoCorvexa", L"/opt/VeltranoCorvexa"},
             Case{L"/opt/VeltranoCorvexa", L"/opt/VeltranoCorvexa", L"/opt/VeltranoCorvexa"},
             Case{L"/opt/VeltranoCorvexa/", L"/opt/VeltranoCorvexa",
                  L"/opt/VeltranoCorvexa/VeltranoCorvexa"},
             Case{L"/", L"/VeltranoCorvexa", L"/VeltranoCorvexa"},
             Case{L"/srv//apps///", L"/srv/apps/VeltranoCorvexa", L"/srv/apps/VeltranoCorvexa"},
             Case{L"//srv//VeltranoCorvexa", L"/srv/VeltranoCorvexa", L"//srv//VeltranoCorvexa"},
             Case{L"/opt/veltranocorvexa", L"/opt/veltranocorvexa/VeltranoCorvexa",
                  L"/opt/veltranocorvexa/VeltranoCorvexa"},
             Case{L"/opt/back\\slash\\", L"/opt/back\\slash\\/VeltranoCorvexa",
                  L"/opt/back\\slash\\/VeltranoCorvexa"},
         }) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(TypedInstallFolder(c.path, product), c.typed);
        EXPECT_EQ(ChosenInstallFolder(c.path, product), c.chosen);
    }
}

TEST(ProductFolderRule, QuotesAndControlCharactersCannotBePassedOn) {
    for (const wchar_t* bad :
         {L"/opt/a\"b", L"/opt/a\nb", L"/opt/\x01", L"/opt/a\x7f", L"/opt/\x85"}) {
        EXPECT_FALSE(IsPassableFolder(bad)) << ToUtf8(bad);
    }
    for (const wchar_t* good : {L"/opt/a b", L"/opt/it's", L"/opt/日本語", L"/opt/back\\slash"}) {
        EXPECT_TRUE(IsPassableFolder(good)) << ToUtf8(good);
    }
}

class MainWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ui_test::UseSkin(); }

    void SetUp() override {
        DestroyInstallPublic();
        GetInstallPublic()->LoadConfig(FromUtf8(BinDir().string() + "/"));
    }
    void TearDown() override {
        if (IsWindow(hwnd_)) {
            window_->DestroyWindow();
        }
        CPaintManagerUI::PumpMessages();
        DestroyInstallPublic();
        GetLanguageManager().SetLanguage("en", ui_test::CatalogFolder());
    }

    // The window as the program opens it, once its licence timer has run.
    CMainWindow& Open() {
        window_ = new CMainWindow();
        hwnd_ = window_->Create(nullptr, L"Online installation", UI_WNDSTYLE_DIALOG, 0, 0, 0,
                                CMainWindow::kWidth, CMainWindow::kHeight);
        EXPECT_NE(hwnd_, nullptr);
        window_->ShowWindow(true, true);
        EXPECT_TRUE(ui_test::PumpUntil([&] {
            auto* combo = static_cast<CComboUI*>(Find(L"Languagecombo"));
            return combo->GetCurSel() == 0;
        }));
        window_->openPage = [this](const std::string& address) {
            opened_.push_back(address);
            return true;
        };
        return *window_;
    }
    bool Open_() const { return IsWindow(hwnd_); }
    CControlUI* Find(const wchar_t* name) { return window_->GetPaintManager().FindControl(name); }
    void Click(const wchar_t* name) { ASSERT_TRUE(ui_test::ClickControl(window_, name)); }
    std::wstring Base() const { return FromUtf8(base_.Path().string()); }
    void SelectLanguage(const std::wstring& code) {
        auto* combo = static_cast<CComboUI*>(Find(L"Languagecombo"));
        for (int i = 0; i < combo->GetCount(); ++i) {
            if (combo->GetItemAt(i)->GetUserData() == code) {
                ASSERT_TRUE(combo->SelectItem(i));
                return;
            }
        }
        FAIL() << "no item for " << ToUtf8(code);
    }

    testing_support::IsolatedMachine machine_;
    testing_support::TempDir base_;
    testing_support::ScopedEnv programs_{"ProgramW6432", base_.Path().string()};
    testing_support::ScopedEnv language_{"LC_ALL", "en_US.UTF-8"};
    CMainWindow* window_ = nullptr;
    HWND hwnd_ = nullptr;
    std::vector<std::string> opened_;
};

TEST_F(MainWindowTest, ComesUpWithTheDefaultFolderBothBoxesCheckedAndEnglishFirst) {
    Open();
    const std::wstring expected = Base() + L"/VeltranoCorvexa";
    EXPECT_EQ(Find(L"filepathedit")->GetText(), expected);
    EXPECT_EQ(GetInstallPublic()->GetInstallPath(), expected);
    EXPECT_TRUE(static_cast<CCheckBoxUI*>(Find(L"chkOption"))->GetCheck());
    EXPECT_TRUE(static_cast<CCheckBoxUI*>(Find(L"chkExperience"))->GetCheck());
    EXPECT_TRUE(Find(L"InstallNow")->IsEnabled());
    EXPECT_EQ(Find(L"InstallNow")->GetText(), L"Install Now");
    EXPECT_EQ(GetInstallPublic()->GetLanguage(), L"en");
    auto* combo = static_cast<CComboUI*>(Find(L"Languagecombo"));
    ASSERT_EQ(combo->GetCount(), static_cast<int>(GetLanguageManager().Languages().size()));
    EXPECT_EQ(combo->GetItemAt(0)->GetUserData(), L"en");
    EXPECT_FALSE(Find(L"customHorizeontalLayout")->IsVisible());
}

TEST_F(MainWindowTest, TheEarlierInstallationsFolderTakesPrecedence) {
    auto key = platform::RegistryKey::Create(platform::RegistryHive::LocalMachine, kUninstallKey,
                                             platform::RegistryView::Bits32);
    ASSERT_TRUE(key);
    ASSERT_TRUE(
        key->Set("InstallLocation", platform::RegistryValue::String("/srv/old/VeltranoCorvexa/")));
    Open();
    EXPECT_EQ(Find(L"filepathedit")->GetText(), L"/srv/old/VeltranoCorvexa");
    EXPECT_EQ(GetInstallPublic()->GetInstallPath(), L"/srv/old/VeltranoCorvexa");
}

TEST_F(MainWindowTest, InstallNowStoresTheFolderOrStaysOpenSayingWhy) {
    struct Case {
        std::string what;
        std::wstring typed;
        std::wstring stored;  // empty: the window stays open
        FolderRefusal refusal = FolderRefusal::None;
    };
    const std::wstring base = Base();
    const std::wstring product = L"/VeltranoCorvexa";
    testing_support::WriteFile(base_.Path() / "plain-file", "x");
    const std::vector<Case> cases = {
        {"a new folder", base + L"/apps", base + L"/apps" + product},
        {"blanks around it", L" \t" + base + L"/blank\n ", base + L"/blank" + product},
        {"already the product folder", base + L"/kept" + product, base + L"/kept" + product},
        {"doubled and trailing separators", base + L"//deep///er//", base + L"/deep/er" + product},
        {"empty, the base folder", L"", base + product},
        {"backslash is a character", base + L"/a\\b", base + L"/a\\b" + product},
        {"relative", L"relative/folder", L"", FolderRefusal::NotAbsolute},
        {"uncreatable", L"/proc/vcx-no/such", L"", FolderRefusal::CannotCreate},
        {"a file in the way", base + L"/plain-file/sub", L"", FolderRefusal::NotAFolder},
        {"a double quote", base + L"/say\"hi", L"", FolderRefusal::Unpassable},
        {"a control character", base + L"/tab\tin", L"", FolderRefusal::Unpassable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Open();
        GetInstallPublic()->SetResult(0);
        const std::wstring before = GetInstallPublic()->GetInstallPath();
        const bool baseUsedBefore = std::filesystem::exists(base_.Path() / "VeltranoCorvexa");
        Find(L"filepathedit")->SetText(c.typed);
        Click(L"InstallNow");
        if (c.stored.empty()) {
            CPaintManagerUI::PumpMessages();
            ASSERT_TRUE(Open_());
            EXPECT_EQ(GetInstallPublic()->GetResult(), 0);
            EXPECT_EQ(GetInstallPublic()->GetInstallPath(), before);
            EXPECT_EQ(Find(L"filepathedit")->GetText(), c.typed) << "the user's text stays";
            EXPECT_TRUE(Find(L"customHorizeontalLayout")->IsVisible());
            EXPECT_TRUE(Find(L"FolderStatus")->IsVisible());
            EXPECT_EQ(Find(L"FolderStatus")->GetText(), FolderRefusalText(c.refusal));
            EXPECT_EQ(std::filesystem::exists(base_.Path() / "VeltranoCorvexa"), baseUsedBefore)
                << "never the base folder instead";
            window_->DestroyWindow();
        } else {
            ASSERT_TRUE(ui_test::PumpUntil([&] { return !Open_(); }));
            EXPECT_EQ(GetInstallPublic()->GetResult(), 1);
            EXPECT_EQ(GetInstallPublic()->GetInstallPath(), c.stored);
            EXPECT_TRUE(std::filesystem::is_directory(ToUtf8(c.stored)));
        }
        CPaintManagerUI::PumpMessages();
    }
}

// Every refusal has a line of its own in every language, and it fits under the field.
TEST_F(MainWindowTest, EachFolderRefusalReadsDifferentlyAndFitsUnderTheField) {
    Open();
    window_->ToggleCustomPanel();
    CControlUI* status = Find(L"FolderStatus");
    status->SetVisible(true);
    CPaintManagerUI& manager = window_->GetPaintManager();
    manager.LayoutIfNeeded();
    const RECT place = status->GetPos();
    ASSERT_GT(place.Width(), 200);
    EXPECT_GE(place.top, Find(L"filepathedit")->GetPos().bottom) << "under the folder field";
    for (const auto& [code, thirdField] : GetLanguageManager().SupportedLanguages()) {
        SCOPED_TRACE(ToUtf8(code));
        SelectLanguage(code);
        std::set<std::wstring> lines;
        for (FolderRefusal refusal :
             {FolderRefusal::Unpassable, FolderRefusal::NotAbsolute, FolderRefusal::NotAFolder,
              FolderRefusal::CannotCreate, FolderRefusal::NotWritable}) {
            const std::wstring line = FolderRefusalText(refusal);
            EXPECT_FALSE(line.empty());
            lines.insert(line);
            TextLayout text(manager.GetPaintDC(), &manager, line, status->GetFont());
            text.SetWidth(place.Width(), true, false);
            EXPECT_LE(text.Size().cy, place.Height()) << ToUtf8(line);
        }
        EXPECT_EQ(lines.size(), 5u);
    }
}

// The line grows the panel while it shows and goes with it; a folder that works then
// proceeds as usual.
TEST_F(MainWindowTest, TheFolderLineGrowsThePanelOnceAndLeavesWithIt) {
    Open();
    const RECT closed = window_->GetWindowRect();
    Find(L"filepathedit")->SetText(L"relative");
    Click(L"InstallNow");
    const int shown = window_->GetWindowRect().Height();
    EXPECT_EQ(shown,
              closed.Height() + CMainWindow::kCustomPanelHeight + CMainWindow::kFolderLineHeight);
    Click(L"InstallNow");
    EXPECT_EQ(window_->GetWindowRect().Height(), shown) << "a second refusal grows nothing";
    Click(L"CustomInstall");
    EXPECT_FALSE(Find(L"FolderStatus")->IsVisible());
    EXPECT_EQ(window_->GetWindowRect(), closed);
    EXPECT_EQ(Find(L"VerticalLayout_background")->GetBkImage(), L"file='Main.png'");
    Click(L"CustomInstall");
    EXPECT_EQ(Find(L"VerticalLayout_background")->GetBkImage(), L"file='Main_Big.png'");
    Find(L"filepathedit")->SetText(Base() + L"/fine");
    Click(L"InstallNow");
    ASSERT_TRUE(ui_test::PumpUntil([&] { return !Open_(); }));
    EXPECT_EQ(GetInstallPublic()->GetInstallPath(), Base() + L"/fine/VeltranoCorvexa");
}

TEST_F(MainWindowTest, ABaseFolderThatCannotBeCreatedKeepsTheWindowOpenSayingWhy) {
    testing_support::ScopedEnv nowhere("ProgramW6432", "/proc/vcx-no/base");
    SetUp();
    Open();
    Find(L"filepathedit")->SetText(L"");
    Click(L"InstallNow");
    CPaintManagerUI::PumpMessages();
    EXPECT_TRUE(Open_());
    EXPECT_EQ(GetInstallPublic()->GetResult(), 0);
    EXPECT_TRUE(Find(L"FolderStatus")->IsVisible());
    EXPECT_EQ(Find(L"FolderStatus")->GetText(), FolderRefusalText(FolderRefusal::CannotCreate));
}

TEST_F(MainWindowTest, InstallNowRemembersWhereTheWindowWas) {
    Open().SetWindowPos(37, 41, 0, 0, SWP_NOSIZE);
    CPaintManagerUI::PumpMessages();
    Click(L"InstallNow");
    ASSERT_TRUE(ui_test::PumpUntil([&] { return !Open_(); }));
    EXPECT_EQ(GetInstallPublic()->GetWindowPos(), (WindowPoint{37, 41}));
}

TEST_F(MainWindowTest, TheLicenceBoxGatesInstallNowAndTheOptInFollowsItsBox) {
    Open();
    Click(L"chkOption");
    EXPECT_FALSE(Find(L"InstallNow")->IsEnabled());
    Click(L"InstallNow");
    EXPECT_TRUE(Open_());
    Click(L"chkOption");
    EXPECT_TRUE(Find(L"InstallNow")->IsEnabled());

    window_->ToggleCustomPanel();
    CPaintManagerUI::PumpMessages();
    Click(L"chkExperience");
    EXPECT_FALSE(GetInstallPublic()->GetExperienceOptIn());
    Click(L"chkExperience");
    EXPECT_TRUE(GetInstallPublic()->GetExperienceOptIn());
}

TEST_F(MainWindowTest, TheLinksOpenTheirPagesInTheChosenLanguage) {
    Open();
    SelectLanguage(L"de");
    Click(L"LicenseClick");
    Click(L"PrivacyClick");
    const CInstallPublic* state = GetInstallPublic();
    EXPECT_EQ(opened_, (std::vector<std::string>{
                           ToUtf8(state->GetLicenseLink() + L"de" + state->GetEditionVersion()),
                           ToUtf8(state->GetPrivacyLink() + L"de" + state->GetEditionVersion())}));
}

TEST_F(MainWindowTest, TheCustomPanelMakesTheWindowTallerWithTheBigBackground) {
    Open();
    const RECT before = window_->GetWindowRect();
    Click(L"CustomInstall");
    RECT rc = window_->GetWindowRect();
    EXPECT_TRUE(Find(L"customHorizeontalLayout")->IsVisible());
    EXPECT_EQ(rc.Height(), before.Height() + 120);
    EXPECT_EQ(rc.Width(), before.Width());
    EXPECT_EQ(rc.left, before.left);
    EXPECT_EQ(rc.top, before.top);
    EXPECT_EQ(Find(L"VerticalLayout_background")->GetBkImage(), L"file='Main_Big.png'");
    Click(L"CustomInstall");
    rc = window_->GetWindowRect();
    EXPECT_FALSE(Find(L"customHorizeontalLayout")->IsVisible());
    EXPECT_EQ(rc, before);
    EXPECT_EQ(Find(L"VerticalLayout_background")->GetBkImage(), L"file='Main.png'");
}

// Left edges of the four licence labels, in the layout's name order.
std::map<std::wstring, int> LicenseLefts(CMainWindow& window) {
    std::map<std::wstring, int> lefts;
    for (const wchar_t* name : {L"LicenseTps", L"LicenseClick", L"LicenseAnd", L"PrivacyClick"}) {
        lefts[name] = window.GetPaintManager().FindControl(name)->GetPos().left;
    }
    return lefts;
}

TEST_F(MainWindowTest, TheLicenceSentenceReordersForJapaneseAndKeepsTheLastOrderOtherwise) {
    Open();
    const auto english = LicenseLefts(*window_);
    // English: accept text, EULA, and, Privacy Policy, left to right from the layout's start.
    EXPECT_EQ(english.at(L"LicenseTps"), 168);
    EXPECT_LT(english.at(L"LicenseTps"), english.at(L"LicenseClick"));
    EXPECT_LT(english.at(L"LicenseClick"), english.at(L"LicenseAnd"));
    EXPECT_LT(english.at(L"LicenseAnd"), english.at(L"PrivacyClick"));

    struct Step {
        const wchar_t* code;
        const wchar_t* first;  // leftmost label
        const wchar_t* last;   // rightmost label
    };
    for (const Step& step :
         {Step{L"ja", L"LicenseClick", L"LicenseTps"}, Step{L"de", L"LicenseClick", L"LicenseTps"},
          Step{L"en", L"LicenseTps", L"PrivacyClick"}, Step{L"fr", L"LicenseTps", L"PrivacyClick"},
          Step{L"ja", L"LicenseClick", L"LicenseTps"},
          Step{L"zh", L"LicenseClick", L"LicenseTps"}}) {
        SCOPED_TRACE(ToUtf8(step.code));
        SelectLanguage(step.code);
        const auto lefts = LicenseLefts(*window_);
        EXPECT_EQ(lefts.at(step.first), 168);
        for (const auto& [name, left] : lefts) {
            EXPECT_GE(left, lefts.at(step.first)) << ToUtf8(name);
            EXPECT_LE(left, lefts.at(step.last)) << ToUtf8(name);
        }
    }
    SelectLanguage(L"en");
    EXPECT_EQ(LicenseLefts(*window_), english);
}

TEST_F(MainWindowTest, TheLicenceSentenceFitsTheWindowInEveryShippedLanguage) {
    Open();
    CPaintManagerUI& manager = window_->GetPaintManager();
    for (const auto& [code, thirdField] : GetLanguageManager().SupportedLanguages()) {
        SCOPED_TRACE(ToUtf8(code));
        SelectLanguage(code);
        std::vector<CControlUI*> labels;
        for (const wchar_t* part :
             {L"LicenseTps", L"LicenseClick", L"LicenseAnd", L"PrivacyClick"}) {
            labels.push_back(Find(part));
        }
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const RECT pos = labels[i]->GetPos();
            EXPECT_LE(pos.right, CMainWindow::kWidth - 14);
            const int font =
                labels[i]->GetName() == L"LicenseClick" || labels[i]->GetName() == L"PrivacyClick"
                    ? 7
                    : 6;
            TextLayout text(manager.GetPaintDC(), &manager, labels[i]->GetText(), font);
            EXPECT_LE(text.Size().cx, pos.Width()) << ToUtf8(labels[i]->GetText());
            for (std::size_t j = i + 1; j < labels.size(); ++j) {
                EXPECT_TRUE(pos.Intersect(labels[j]->GetPos()).IsEmpty());
            }
        }
    }
}

TEST_F(MainWindowTest, ChoosingALanguageTranslatesTheWindow) {
    Open();
    SelectLanguage(L"ja");
    EXPECT_EQ(GetInstallPublic()->GetLanguage(), L"ja");
    for (const std::wstring& name : CMainWindow::kTextControls) {
        CControlUI* control = Find(name.c_str());
        EXPECT_EQ(control->GetText(), Translate(control->GetUserData())) << ToUtf8(name);
    }
    EXPECT_EQ(Find(L"InstallNow")->GetText(), L"今すぐインストール");
}

TEST_F(MainWindowTest, TheCaptionButtonsTooltipsAreInTheChosenLanguage) {
    Open();
    struct Expected {
        const wchar_t* code;
        const wchar_t* minimise;
        const wchar_t* close;
    };
    const Expected languages[] = {
        {L"ja", L"最小化", L"閉じる"},
        {L"de", L"Minimieren", L"Schließen"},
        {L"en", L"Minimize", L"Close"},
    };
    CPaintManagerUI& manager = window_->GetPaintManager();
    for (const Expected& language : languages) {
        SelectLanguage(language.code);
        for (auto [button, text] :
             {std::pair{L"minbtn", language.minimise}, std::pair{L"closebtn", language.close}}) {
            const RECT rc = Find(button)->GetPos();
            TestInput::MouseMove(hwnd_, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
            EXPECT_TRUE(ui_test::PumpUntil([&] { return !manager.GetShownToolTip().empty(); }));
            EXPECT_EQ(manager.GetShownToolTip(), text) << ToUtf8(language.code);
            TestInput::MouseMove(hwnd_, 300, 250);
            CPaintManagerUI::PumpMessages();
        }
    }
}

TEST_F(MainWindowTest, AnUnsupportedUserLanguageStartsInEnglish) {
    testing_support::ScopedEnv klingon("LC_ALL", "tlh_XX.UTF-8");
    Open();
    EXPECT_EQ(GetInstallPublic()->GetLanguage(), L"en");
    EXPECT_EQ(static_cast<CComboUI*>(Find(L"Languagecombo"))->GetItemAt(0)->GetUserData(), L"en");
}

TEST_F(MainWindowTest, TheUsersOwnLanguageComesFirst) {
    testing_support::ScopedEnv japanese("LC_ALL", "ja_JP.UTF-8");
    Open();
    EXPECT_EQ(GetInstallPublic()->GetLanguage(), L"ja");
    EXPECT_EQ(static_cast<CComboUI*>(Find(L"Languagecombo"))->GetItemAt(0)->GetUserData(), L"ja");
    EXPECT_EQ(LicenseLefts(*window_).at(L"LicenseClick"), 168);
}

// The close button asks first; only "Quitbtn" leaves, with result 0.
TEST_F(MainWindowTest, TheCloseButtonAsksBeforeLeaving) {
    struct Case {
        const wchar_t* answer;
        bool leaves;
    };
    for (const Case& c :
         {Case{L"Cancelbtn", false}, Case{L"closebtn", false}, Case{L"Quitbtn", true}}) {
        SCOPED_TRACE(ToUtf8(c.answer));
        SetUp();
        Open();
        bool asked = false;
        ui_test::TimerDriver driver([&](int) {
            if (CWindowWnd* dialog = ui_test::FindWindowTitled("CQuitDialog"); dialog && !asked) {
                asked = true;
                ui_test::ClickControl(dialog, c.answer);
            }
        });
        Click(L"closebtn");
        EXPECT_TRUE(asked);
        if (c.leaves) {
            EXPECT_TRUE(ui_test::PumpUntil([&] { return !Open_(); }));
            EXPECT_EQ(GetInstallPublic()->GetResult(), 0);
        } else {
            CPaintManagerUI::PumpMessages();
            EXPECT_TRUE(Open_());
            window_->DestroyWindow();
        }
        CPaintManagerUI::PumpMessages();
    }
}

TEST_F(MainWindowTest, TheWindowManagersCloseLeavesWithoutAsking) {
    Open();
    GetInstallPublic()->SetResult(5);
    bool asked = false;
    ui_test::TimerDriver driver(
        [&](int) { asked = asked || ui_test::FindWindowTitled("CQuitDialog"); });
    TestInput::CloseRequest(hwnd_);
    ASSERT_TRUE(ui_test::PumpUntil([&] { return !Open_(); }));
    EXPECT_FALSE(asked);
    EXPECT_EQ(GetInstallPublic()->GetResult(), 0);
}

TEST_F(MainWindowTest, TheBrowserChoiceEndsInTheProductFolder) {
    struct Case {
        std::wstring start;
        std::wstring shown;
    };
    std::filesystem::create_directories(base_.Path() / "VeltranoCorvexa");
    for (const Case& c :
         {Case{L"/", L"/VeltranoCorvexa"}, Case{Base(), Base() + L"/VeltranoCorvexa"},
          Case{Base() + L"/VeltranoCorvexa", Base() + L"/VeltranoCorvexa"}}) {
        SCOPED_TRACE(ToUtf8(c.start));
        SetUp();
        Open();
        Find(L"filepathedit")->SetText(c.start);
        window_->ToggleCustomPanel();
        CPaintManagerUI::PumpMessages();
        bool chose = false;
        ui_test::TimerDriver driver([&](int) {
            if (CWindowWnd* browser = ui_test::FindWindowTitled("Select the path:");
                browser && !chose) {
                chose = ui_test::ClickControl(browser, L"ok");
            }
        });
        Click(L"filepathbtn");
        EXPECT_TRUE(chose);
        EXPECT_EQ(Find(L"filepathedit")->GetText(), c.shown);
        EXPECT_EQ(GetInstallPublic()->GetInstallPath(), Base() + L"/VeltranoCorvexa");
        window_->DestroyWindow();
        CPaintManagerUI::PumpMessages();
    }
}

// The browser opens where the typed folder would be made (its nearest existing parent), in the
// window's language, with the skin's look.
TEST_F(MainWindowTest, TheBrowserOpensAtTheNearestExistingFolderInTheChosenLanguage) {
    Open();
    SelectLanguage(L"ja");
    CPaintManagerUI::PumpMessages();
    Find(L"filepathedit")->SetText(Base() + L"/not/made/yet/VeltranoCorvexa");
    window_->ToggleCustomPanel();
    CPaintManagerUI::PumpMessages();
    std::map<std::wstring, std::wstring> seen;
    ui_test::TimerDriver driver([&](int) {
        CWindowWnd* browser = ui_test::FindWindowTitled(ToUtf8(Translate(L"Select the path:")));
        if (!browser || !seen.empty()) {
            return;
        }
        CPaintManagerUI* manager = ui_test::ManagerOf(browser);
        for (const wchar_t* name : {L"path", L"up", L"ok", L"cancel"}) {
            seen[name] = manager->FindControl(name)->GetText();
        }
        seen[L"closebtn tooltip"] = manager->FindControl(L"closebtn")->GetToolTip();
        ui_test::ClickControl(browser, L"cancel");
    });
    Click(L"filepathbtn");
    EXPECT_EQ(seen[L"path"], Base());
    EXPECT_EQ(seen[L"up"], L"上へ");
    EXPECT_EQ(seen[L"ok"], Translate(L"OK"));
    EXPECT_EQ(seen[L"cancel"], L"キャンセル");
    EXPECT_EQ(seen[L"closebtn tooltip"], L"Close") << "the key; it shows translated";
    EXPECT_EQ(Find(L"filepathedit")->GetText(), Base() + L"/not/made/yet/VeltranoCorvexa")
        << "Cancel keeps the typed folder";
}

TEST(NearestExistingFolder, IsTheFolderOrItsNearestExistingParent) {
    testing_support::IsolatedMachine machine;
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "a" / "b");
    testing_support::WriteFile(dir.Path() / "a" / "file", "x");
    const std::string root = dir.Path().string();
    struct Case {
        std::string start;
        std::string opens;
    };
    for (const Case& c :
         {Case{root + "/a/b", root + "/a/b"}, Case{root + "/a/b/", root + "/a/b"},
          Case{root + "/a/b/c/d", root + "/a/b"}, Case{root + "/a/file/c", root + "/a"},
          Case{"/", "/"}, Case{"relative/path", platform::ProfileFolder()},
          Case{"", platform::ProfileFolder()}}) {
        EXPECT_EQ(NearestExistingFolder(c.start), c.opens) << c.start;
    }
}

// On the lowest window the options window gets (the panel's least room), Tab reaches every
// control, and each one it reaches is inside the window and, in the panel, inside the part
// of the panel that shows.
TEST_F(MainWindowTest, TabReachesEveryControlAndShowsItOnTheLowestWindow) {
    Open();
    window_->ToggleCustomPanel();
    const RECT grown = window_->GetWindowRect();
    window_->SetWindowPos(0, 0, grown.Width(),
                          CMainWindow::kHeight + CMainWindow::kCustomPanelLeastHeight,
                          SWP_NOMOVE | SWP_NOZORDER);
    CPaintManagerUI::PumpMessages();
    CPaintManagerUI& manager = window_->GetPaintManager();
    manager.LayoutIfNeeded();
    const SIZE client = manager.GetClientSize();
    ASSERT_EQ(client.cy, CMainWindow::kHeight + CMainWindow::kCustomPanelLeastHeight);
    const RECT panel = Find(L"customHorizeontalLayout")->GetPos();
    std::set<std::wstring> reached;
    for (int i = 0; i < 20; ++i) {
        TestInput::Key(hwnd_, VK_TAB);
        CPaintManagerUI::PumpMessages();
        manager.LayoutIfNeeded();
        CControlUI* focus = manager.GetFocus();
        ASSERT_NE(focus, nullptr);
        reached.insert(focus->GetName());
        const RECT rc = focus->GetPos();
        EXPECT_TRUE(rc.left >= 0 && rc.top >= 0 && rc.right <= client.cx && rc.bottom <= client.cy)
            << ToUtf8(focus->GetName());
        if (rc.top >= panel.top) {
            EXPECT_TRUE(rc.top >= panel.top && rc.bottom <= panel.bottom)
                << ToUtf8(focus->GetName()) << " shows in the panel";
        }
    }
    for (const wchar_t* name :
         {L"InstallNow", L"chkOption", L"LicenseClick", L"PrivacyClick", L"CustomInstall",
          L"Languagecombo", L"filepathedit", L"filepathbtn", L"chkExperience", L"closebtn"}) {
        EXPECT_TRUE(reached.count(name)) << ToUtf8(name);
    }
}

// Escape is the close button's question; a held Escape asks once.
TEST_F(MainWindowTest, EscapeAsksTheQuitQuestion) {
    struct Case {
        const wchar_t* answer;
        bool leaves;
    };
    for (const Case& c : {Case{L"Cancelbtn", false}, Case{L"Quitbtn", true}}) {
        SCOPED_TRACE(ToUtf8(c.answer));
        SetUp();
        Open();
        int asked = 0;
        ui_test::TimerDriver driver([&](int) {
            if (CWindowWnd* dialog = ui_test::FindWindowTitled("CQuitDialog")) {
                ++asked;
                ui_test::ClickControl(dialog, c.answer);
            }
        });
        TestInput::KeyDown(hwnd_, VK_ESCAPE);
        TestInput::KeyDown(hwnd_, VK_ESCAPE, KF_REPEAT);
        TestInput::KeyUp(hwnd_, VK_ESCAPE);
        EXPECT_TRUE(ui_test::PumpUntil([&] { return asked > 0; }));
        CPaintManagerUI::PumpMessages();
        EXPECT_EQ(asked, 1);
        if (c.leaves) {
            EXPECT_TRUE(ui_test::PumpUntil([&] { return !Open_(); }));
            EXPECT_EQ(GetInstallPublic()->GetResult(), 0);
        } else {
            EXPECT_TRUE(Open_());
            window_->DestroyWindow();
        }
        CPaintManagerUI::PumpMessages();
    }
}

TEST_F(MainWindowTest, MaximisingFillsTheWorkAreaAndSwapsTheMaximiseAndRestoreButtons) {
    Open();
    const RECT before = window_->GetWindowRect();
    window_->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ASSERT_TRUE(window_->IsZoomed());
    EXPECT_EQ(window_->GetWindowRect(), window_->GetMonitorWorkArea());
    EXPECT_TRUE(Find(L"restorebtn")->IsVisible());
    EXPECT_FALSE(Find(L"maxbtn")->IsVisible());
    window_->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(window_->IsZoomed());
    EXPECT_EQ(window_->GetWindowRect(), before);
    EXPECT_FALSE(Find(L"restorebtn")->IsVisible());
    EXPECT_TRUE(Find(L"maxbtn")->IsVisible());
}

TEST_F(MainWindowTest, LabelsDragTheWindowButtonsAndLinksDoNot) {
    Open();
    CPaintManagerUI& manager = window_->GetPaintManager();
    const RECT window = window_->GetWindowRect();
    const auto hit = [&](POINT p) {
        return window_->SendMessage(WM_NCHITTEST, 0,
                                    MAKELPARAM(window.left + p.x, window.top + p.y));
    };
    const auto middle = [&](const wchar_t* name) {
        const RECT rc = manager.FindControl(name)->GetPos();
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    };
    EXPECT_EQ(hit(middle(L"LicenseTps")), HTCAPTION);
    EXPECT_EQ(hit(POINT{325, 150}), HTCAPTION);
    EXPECT_EQ(hit(middle(L"LicenseClick")), HTCLIENT);
    EXPECT_EQ(hit(middle(L"InstallNow")), HTCLIENT);
    EXPECT_EQ(hit(middle(L"chkOption")), HTCLIENT);
    EXPECT_EQ(hit(POINT{325, 0}), HTCLIENT);
    EXPECT_EQ(window_->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0), 0);
    EXPECT_FALSE(window_->IsZoomed());

    // The language list opens over the labels above it: choosing an item must not drag.
    window_->ToggleCustomPanel();
    CPaintManagerUI::PumpMessages();
    Click(L"Languagecombo");
    ASSERT_NE(manager.GetPopup(), nullptr);
    const RECT list = manager.GetPopup()->GetPos();
    EXPECT_EQ(hit(POINT{(list.left + list.right) / 2, list.top + 13}), HTCLIENT);
}

}  // namespace
