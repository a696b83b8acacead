#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <filesystem>
#include <functional>
#include <pugixml.hpp>

#include "SkinFixture.h"
#include "app/LanguageManager.h"
#include "app/TextConversion.h"
#include "support/TestSupport.h"
#include "ui/BaseImpi.h"
#include "ui/ConfirmDialog.h"
#include "ui/DownloadFrame.h"
#include "ui/MainWindow.h"

using namespace DuiLib;
using skin_test::StandInClasses;
using testing_support::BinDir;
using testing_support::CatalogFolder;

namespace {

const char* const kLanguages[] = {"en", "ja", "de", "fr", "es", "zh"};

// A window of the skin, headless: the layout built into its own paint manager, the way the
// main and download windows build theirs.
class LayoutWindow : public CWindowWnd, public CBaseImpi {
public:
    LayoutWindow(std::wstring file, std::vector<std::wstring> names) : file_(std::move(file)) {
        textControls = std::move(names);
    }
    const wchar_t* GetWindowClassName() const override { return L"SkinTestWindow"; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CREATE) {
            return AttachLayout(*this, paintManager, file_, &classes_) ? 0 : -1;
        }
        if (message == WM_NCHITTEST) {
            return CaptionHitTest(*this, paintManager, lParam);
        }
        if (message == WM_SIZE) {
            ApplyRoundCorners(*this, paintManager);
        }
        LRESULT result = 0;
        if (paintManager.MessageHandler(message, wParam, lParam, result)) {
            return result;
        }
        return CWindowWnd::HandleMessage(message, wParam, lParam);
    }
    CPaintManagerUI& Manager() { return paintManager; }
    CControlUI* Find(const wchar_t* name) { return paintManager.FindControl(name); }
    void Show(const wchar_t* name, bool visible) {
        if (CControlUI* control = Find(name)) {
            control->SetVisible(visible);
        }
    }

private:
    std::wstring file_;
    StandInClasses classes_;
};

// A dialog of the skin on the toolkit's dialog base, with the dialogs' text base.
class LayoutDialog : public WindowImplBase, public CBaseImpiEx {
public:
    explicit LayoutDialog(std::wstring file) : CBaseImpiEx(m_PaintManager), file_(std::move(file)) {
        textControls = CConfirmDialog::kTextControls;
        textControls.push_back(L"NotInThisLayout");
    }
    const wchar_t* GetWindowClassName() const override { return L"SkinTestDialog"; }
    CDuiString GetSkinFile() override { return file_; }
    void InitWindow() override { ApplyTexts(); }

private:
    std::wstring file_;
};

class SkinWindows : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        CPaintManagerUI::SetResourcePath(FromUtf8(skin_test::SkinFolder()));
        std::filesystem::create_directories(RenderFolder());
        GetLanguageManager().LoadLanguageList(FromUtf8(BinDir().string() + "/"));
    }
    void TearDown() override { std::locale::global(std::locale::classic()); }

    static std::filesystem::path RenderFolder() { return BinDir().parent_path() / "skin-renders"; }

    static std::unique_ptr<LayoutWindow> Open(const std::wstring& file,
                                              std::vector<std::wstring> names, int width,
                                              int height) {
        auto window = std::make_unique<LayoutWindow>(file, std::move(names));
        EXPECT_NE(window->Create(nullptr, L"skin test", UI_WNDSTYLE_DIALOG, 0, 0, 0, width, height),
                  nullptr);
        return window;
    }
};

// Translates every control of the tree that carries a message id, as the windows do for
// theirs (the render shows every text in the language, also of controls no window lists).
void TranslateAll(CControlUI* control) {
    if (!control->GetUserData().empty() && !control->GetInterface(L"ListLabelElement")) {
        control->SetText(Translate(control->GetUserData()));
    }
    if (auto* container = static_cast<CContainerUI*>(control->GetInterface(L"Container"))) {
        for (int i = 0; i < container->GetCount(); ++i) {
            TranslateAll(container->GetItemAt(i));
        }
    }
}

int TextWidth(CPaintManagerUI& manager, const std::wstring& text, int font, int wrapWidth = -1,
              int* height = nullptr) {
    const TFontInfo* info = manager.GetFont(font);
    PangoLayout* layout = pango_cairo_create_layout(manager.GetPaintDC());
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, info->family.c_str());
    pango_font_description_set_absolute_size(description, info->size * PANGO_SCALE);
    pango_font_description_set_weight(description,
                                      info->bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, description);
    const std::string utf8 = ToUtf8(text);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    if (wrapWidth > 0) {
        pango_layout_set_width(layout, wrapWidth * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    int width = 0;
    int lineHeight = 0;
    pango_layout_get_pixel_size(layout, &width, &lineHeight);
    if (height) {
        *height = lineHeight;
    }
    pango_font_description_free(description);
    g_object_unref(layout);
    return width;
}

// The licence sentence as the main window lays it out: each word group directly after the
// previous one, 5 pixels apart, EULA first in Japanese.
void LayoutLicenseLine(LayoutWindow& window, const std::string& code) {
    std::vector<std::pair<const wchar_t*, int>> order = {
        {L"LicenseTps", 6}, {L"LicenseClick", 7}, {L"LicenseAnd", 6}, {L"PrivacyClick", 7}};
    if (code == "ja") {
        std::rotate(order.begin(), order.begin() + 1, order.end());
    }
    int left = window.Find(L"LicenseTps")->GetPos().left;
    for (const auto& [name, font] : order) {
        CControlUI* control = window.Find(name);
        RECT pos = control->GetPos();
        const int width = TextWidth(window.Manager(), control->GetText(), font) + 5;
        control->SetPos({left, pos.top, left + width, pos.bottom});
        left += width;
    }
}

// Whether every translated text of the layout fits its control, in one line or, where the
// layout lets it wrap, in the control's height.
void ExpectTextsFit(LayoutWindow& window, const std::wstring& file, const std::string& code) {
    window.Manager().LayoutIfNeeded();
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file((skin_test::SkinFolder() + ToUtf8(file)).c_str()));
    for (const pugi::xpath_node& node : document.select_nodes("//*[@name and @userdata]")) {
        const pugi::xml_node element = node.node();
        CControlUI* control = window.Find(FromUtf8(element.attribute("name").value()).c_str());
        if (!control || !control->IsVisible()) {
            continue;
        }
        const RECT pos = control->GetPos();
        const RECT padding =
            ParseRect(FromUtf8(element.attribute("textpadding").value())).value_or(RECT{});
        const int font = element.attribute("font").as_int(-1);
        const int room = pos.Width() - padding.left - padding.right;
        SCOPED_TRACE(code + " " + element.attribute("name").value());
        if (element.attribute("wordbreak").as_bool()) {
            int height = 0;
            TextWidth(window.Manager(), control->GetText(), font, room, &height);
            EXPECT_LE(height, pos.Height() - padding.top - padding.bottom);
        } else {
            EXPECT_LE(TextWidth(window.Manager(), control->GetText(), font), room);
        }
    }
}

// No two visible texts of the window cover one another.
void ExpectNoTextOverlaps(LayoutWindow& window, const std::string& code) {
    std::vector<CControlUI*> texts;
    std::function<void(CControlUI*)> collect = [&](CControlUI* control) {
        if (!control->IsVisible()) {
            return;
        }
        if (!control->GetText().empty() && control->GetInterface(L"Label")) {
            texts.push_back(control);
        }
        if (auto* container = static_cast<CContainerUI*>(control->GetInterface(L"Container"))) {
            for (int i = 0; i < container->GetCount(); ++i) {
                collect(container->GetItemAt(i));
            }
        }
    };
    collect(window.Manager().GetRoot());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            EXPECT_TRUE(texts[i]->GetPos().Intersect(texts[j]->GetPos()).IsEmpty())
                << code << ": \"" << ToUtf8(texts[i]->GetText()) << "\" and \""
                << ToUtf8(texts[j]->GetText()) << "\"";
        }
    }
}

void FillProgressRow(LayoutWindow& window) {
    auto* panel = static_cast<CContainerUI*>(window.Find(L"DownloadCtrl"));
    ASSERT_NE(panel, nullptr);
    CDialogBuilder builder;
    auto row = builder.Create(L"Download_SubUI.xml");
    ASSERT_NE(row, nullptr);
    auto* parts = static_cast<CContainerUI*>(row->GetInterface(L"Container"));
    parts->GetItemAt(0)->SetText(Translate(L"Downloading..."));
    static_cast<CProgressUI*>(parts->GetItemAt(1)->GetInterface(L"Progress"))->SetValue(42);
    parts->GetItemAt(2)->SetText(L"00:03:27");
    parts->GetItemAt(3)->SetText(L"2.40MB/s");
    parts->GetItemAt(4)->SetText(L"42%");
    panel->Add(std::move(row));
}

void ShowSlide(LayoutWindow& window, int slide) {
    static const wchar_t* const kSlides[4][3] = {
        {L"Record\u00a0PC\u00a0screen,\u00a0webcam,\u00a0",
         L"and\u00a0even\u00a0draw\u00a0on\u00a0the\u00a0screen", L"while\u00a0recording."},
        {L"Combine\u00a0screen\u00a0recording", L"with\u00a0webcam\u00a0real-time", L"narration."},
        {L"Multiple\u00a0recording\u00a0", L"modes\u00a0to\u00a0capture\u00a0video",
         L"tutorials,\u00a0online\u00a0courses,\u00a0etc."},
        {L"Combine\u00a0screen\u00a0recording", L"with\u00a0webcam\u00a0real-time", L"narration."},
    };
    const wchar_t* const names[] = {L"Download_PageAnima_Title", L"Download_PageAnima_TextOne",
                                    L"Download_PageAnima_TextTow"};
    int top = 98;
    for (int line = 0; line < 3; ++line) {
        CControlUI* control = window.Find(names[line]);
        const RECT pos = control->GetPos();
        control->SetPos({38, top, 38 + pos.Width(), top + pos.Height()});
        top += pos.Height();
        control->SetText(Translate(kSlides[slide - 1][line]));
    }
    wchar_t picture[64];
    std::swprintf(picture, 64, L"file='Download_Pic%d.png'", slide);
    window.Find(L"AnimLayout")->SetBkImage(picture);
}

// The page changes of the download window, as it makes them.
enum class DownloadPage { Downloading, Offline, Finished, Error };

void ShowPage(LayoutWindow& window, DownloadPage page) {
    const auto background = [&](const wchar_t* picture) {
        window.Find(L"VerticalLayout_background")->SetBkImage(picture);
    };
    switch (page) {
        case DownloadPage::Downloading:
            break;
        case DownloadPage::Offline:
            for (auto [name, visible] : {std::pair{L"DownloadCtrl", false},
                                         {L"HorzontalLayout_Download_Nomal", false},
                                         {L"HorzontalLayout_Download_Offline", true},
                                         {L"Title", true},
                                         {L"AnimLayout", false},
                                         {L"Download_Page_Offline", true},
                                         {L"minbtn", false},
                                         {L"closebtn", true}}) {
                window.Show(name, visible);
            }
            background(L"file='NetFaild.png'");
            break;
        case DownloadPage::Finished:
            for (auto [name, visible] : {std::pair{L"DownloadCtrl", false},
                                         {L"StartNow", true},
                                         {L"minbtn", false},
                                         {L"closebtn", true},
                                         {L"Title", true},
                                         {L"AnimLayout", false},
                                         {L"Download_Page_Offline", false},
                                         {L"Download_Page_Over", true}}) {
                window.Show(name, visible);
            }
            background(L"file='Download.png'");
            break;
        case DownloadPage::Error:
            for (auto [name, visible] : {std::pair{L"DownloadCtrl", false},
                                         {L"Title", true},
                                         {L"AnimLayout", false},
                                         {L"HorzontalLayout_Download_Nomal", false},
                                         {L"HorzontalLayout_Download_Offline", false},
                                         {L"HorzontalLayout_Install_Error", true},
                                         {L"minbtn", false},
                                         {L"closebtn", true},
                                         {L"Download_Page_Nomal", false},
                                         {L"Download_Page_Offline", false},
                                         {L"Download_Page_Over", false},
                                         {L"Download_Page_Error", true}}) {
                window.Show(name, visible);
            }
            background(L"file='InstallFaild.png'");
            break;
    }
}

std::string Png(const std::string& name, const std::string& code) {
    return (BinDir().parent_path() / "skin-renders" / (name + "-" + code + ".png")).string();
}

}  // namespace

TEST_F(SkinWindows, ApplyTextsShowsTheTranslationOfEveryListedControl) {
    GetLanguageManager().SetLanguage("ja", CatalogFolder());
    std::vector<std::wstring> names = CMainWindow::kTextControls;
    names.insert(names.begin() + 3, L"NotInThisLayout");
    auto window = Open(L"MainUI.xml", names, 650, 520);
    window->ApplyTexts();
    for (const std::wstring& name : CMainWindow::kTextControls) {
        CControlUI* control = window->Find(name.c_str());
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetText(), Translate(control->GetUserData())) << ToUtf8(name);
        EXPECT_NE(control->GetText(), control->GetUserData()) << ToUtf8(name);
    }
    EXPECT_EQ(window->Find(L"InstallNow")->GetText(), L"今すぐインストール");
    // A control the window does not list keeps its English text.
    EXPECT_EQ(window->Find(L"Languagecombo")->GetText(), L"");
    window->DestroyWindow();
}

TEST_F(SkinWindows, ApplyTextsFollowsTheLanguageInForce) {
    auto window = Open(L"DownloadUI.xml", CDownloadFrame::kTextControls, 650, 520);
    GetLanguageManager().SetLanguage("de", CatalogFolder());
    window->ApplyTexts();
    EXPECT_EQ(window->Find(L"Restartdownload")->GetText(), L"Erneut versuchen");
    GetLanguageManager().SetLanguage("en", CatalogFolder());
    window->ApplyTexts();
    EXPECT_EQ(window->Find(L"Restartdownload")->GetText(), L"Retry");
    window->DestroyWindow();
}

TEST_F(SkinWindows, ADialogTranslatesItsTextsThroughItsBasesPaintManager) {
    GetLanguageManager().SetLanguage("ja", CatalogFolder());
    for (const wchar_t* file : {L"QuitUI.xml", L"CloseUI.xml", L"InstallCheckUI.xml"}) {
        LayoutDialog dialog(file);
        ASSERT_NE(dialog.Create(nullptr, L"dialog", UI_WNDSTYLE_DIALOG, 0, 0, 0, 454, 242),
                  nullptr);
        for (const std::wstring& name : CConfirmDialog::kTextControls) {
            CControlUI* control = dialog.GetPaintManager().FindControl(name);
            ASSERT_NE(control, nullptr) << ToUtf8(name);
            EXPECT_EQ(control->GetText(), Translate(control->GetUserData())) << ToUtf8(name);
        }
        dialog.DestroyWindow();
    }
}

// Every window in every language: the texts fit and do not overlap, and a picture of each
// goes to <build>/skin-renders/ for a person to look at (English and Japanese above all).
TEST_F(SkinWindows, EveryLayoutRendersInEveryLanguageWithItsTextsInPlace) {
    for (const char* code : kLanguages) {
        GetLanguageManager().SetLanguage(code, CatalogFolder());

        for (bool customPanel : {false, true}) {
            const int height = customPanel ? 640 : 520;
            auto main = Open(L"MainUI.xml", {}, 650, height);
            TranslateAll(main->Manager().GetRoot());
            if (customPanel) {
                main->Show(L"customHorizeontalLayout", true);
                main->ResizeClient(650, height);
                CPaintManagerUI::PumpMessages();
                main->Find(L"VerticalLayout_background")->SetBkImage(L"file='Main_Big.png'");
                auto* combo = static_cast<CContainerUI*>(main->Find(L"Languagecombo"));
                for (const auto& [name, language] : GetLanguageManager().Languages()) {
                    auto item = std::make_unique<CListLabelElementUI>();
                    item->SetText(name);
                    item->SetUserData(language);
                    combo->AddAt(std::move(item), language == FromUtf8(code) ? 0 : -1);
                }
                EXPECT_TRUE(static_cast<CComboUI*>(combo)->SelectItem(0));
                main->Find(L"filepathedit")->SetText(L"/opt/VeltranoCorvexa");
            }
            main->Manager().LayoutIfNeeded();
            LayoutLicenseLine(*main, code);
            EXPECT_LE(main->Find(code == std::string("ja") ? L"LicenseTps" : L"PrivacyClick")
                          ->GetPos()
                          .right,
                      636)
                << code;
            ExpectTextsFit(*main, L"MainUI.xml", code);
            ExpectNoTextOverlaps(*main, code);
            EXPECT_TRUE(
                main->Manager().RenderToPng(Png(customPanel ? "MainUI-custom" : "MainUI", code)));
            main->DestroyWindow();
        }

        for (auto [page, name] : {std::pair{DownloadPage::Downloading, "DownloadUI"},
                                  {DownloadPage::Offline, "DownloadUI-offline"},
                                  {DownloadPage::Finished, "DownloadUI-finished"},
                                  {DownloadPage::Error, "DownloadUI-error"}}) {
            auto download = Open(L"DownloadUI.xml", {}, 650, 520);
            TranslateAll(download->Manager().GetRoot());
            FillProgressRow(*download);
            download->Manager().LayoutIfNeeded();
            for (int slide = 1; page == DownloadPage::Downloading && slide <= 4; ++slide) {
                ShowSlide(*download, slide);
                download->Manager().LayoutIfNeeded();
                ExpectNoTextOverlaps(*download, code);
                for (auto [line, font] : {std::pair{L"Download_PageAnima_Title", 8},
                                          {L"Download_PageAnima_TextOne", 9},
                                          {L"Download_PageAnima_TextTow", 9}}) {
                    CControlUI* control = download->Find(line);
                    EXPECT_LE(TextWidth(download->Manager(), control->GetText(), font),
                              control->GetPos().Width())
                        << code << " slide " << slide << ": " << ToUtf8(control->GetText());
                }
                EXPECT_TRUE(download->Manager().RenderToPng(
                    Png("DownloadUI-slide" + std::to_string(slide), code)));
            }
            ShowPage(*download, page);
            download->Manager().LayoutIfNeeded();
            ExpectTextsFit(*download, L"DownloadUI.xml", code);
            ExpectNoTextOverlaps(*download, code);
            EXPECT_TRUE(download->Manager().RenderToPng(Png(name, code)));
            download->DestroyWindow();
        }

        for (const char* dialog : {"QuitUI", "CloseUI", "InstallCheckUI"}) {
            const std::wstring file = FromUtf8(std::string(dialog) + ".xml");
            auto window = Open(file, {}, 454, 242);
            TranslateAll(window->Manager().GetRoot());
            ExpectTextsFit(*window, file, code);
            ExpectNoTextOverlaps(*window, code);
            EXPECT_TRUE(window->Manager().RenderToPng(Png(dialog, code)));
            window->DestroyWindow();
        }
    }
}
