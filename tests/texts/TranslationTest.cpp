#include <gtest/gtest.h>

#include "app/LanguageManager.h"
#include "app/TextConversion.h"
#include "support/TestSupport.h"

using testing_support::BinDir;
using testing_support::CatalogFolder;
using testing_support::TempDir;

namespace {

// Every test starts and ends with no catalog in force, as a fresh program does (a language
// without a catalog leaves none).
class Translation : public testing::Test {
protected:
    void SetUp() override { NoCatalog(); }
    void TearDown() override { NoCatalog(); }
    void NoCatalog() { manager.SetLanguage("none", FromUtf8(empty.Path().string())); }
    TempDir empty;
    CLanguageManager manager;
};

}  // namespace

TEST_F(Translation, BeforeAnyLanguageTheKeysAreShown) {
    EXPECT_EQ(manager.Translate(L"Install Now"), L"Install Now");
    EXPECT_EQ(manager.Translate(L""), L"");
    // Keys beyond ASCII come back whole: the slide texts' no-break spaces, Japanese.
    EXPECT_EQ(manager.Translate(L"Record\u00a0PC"), L"Record\u00a0PC");
    EXPECT_EQ(manager.Translate(L"日本語"), L"日本語");
}

TEST_F(Translation, TheJapaneseCatalogTranslatesListedKeys) {
    manager.SetLanguage("ja", CatalogFolder());
    EXPECT_EQ(manager.Translate(L"Install Now"), L"今すぐインストール");
    EXPECT_EQ(manager.Translate(L"Are you sure you want to quit installation?"),
              L"インストールを終了してもよろしいですか？");
    EXPECT_EQ(manager.Translate(L"Select the path:"), L"インストール先を選択:");
    // The list's form of a slide line and the slideshow's form (no-break spaces) both have
    // their translation.
    EXPECT_EQ(manager.Translate(L"Record?PC?screen,?webcam,?"), L"PC画面やウェブカメラを録画し、");
    EXPECT_EQ(manager.Translate(L"Record\u00a0PC\u00a0screen,\u00a0webcam,\u00a0"),
              L"PC画面やウェブカメラを録画し、");
    // The process-wide call answers from the same catalog.
    EXPECT_EQ(Translate(L"Retry"), L"再試行");
}

TEST_F(Translation, AnUnknownKeyComesBackUnchanged) {
    manager.SetLanguage("ja", CatalogFolder());
    EXPECT_EQ(manager.Translate(L"Record?PC?screen,?webcam,?now?"),
              L"Record?PC?screen,?webcam,?now?");
    // A slide line with ordinary spaces is not the slideshow's key.
    EXPECT_EQ(manager.Translate(L"Record PC screen, webcam, "), L"Record PC screen, webcam, ");
    EXPECT_EQ(manager.Translate(L"install now"), L"install now");
}

TEST_F(Translation, AMissingCatalogLeavesEnglish) {
    TempDir empty;
    manager.SetLanguage("ja", FromUtf8(empty.Path().string()));
    EXPECT_EQ(manager.Translate(L"Install Now"), L"Install Now");
    manager.SetLanguage("tlh", CatalogFolder());
    EXPECT_EQ(manager.Translate(L"Install Now"), L"Install Now");
}

TEST_F(Translation, SwitchingLanguagesReplacesTheCatalog) {
    manager.SetLanguage("ja", CatalogFolder());
    manager.SetLanguage("de", CatalogFolder());
    EXPECT_EQ(manager.Translate(L"Install Now"), L"Jetzt installieren");
    manager.SetLanguage("en", CatalogFolder());
    EXPECT_EQ(manager.Translate(L"Install Now"), L"Install Now");
}

TEST_F(Translation, AnEmptyCodeKeepsTheLanguageInForce) {
    manager.SetLanguage("fr", CatalogFolder());
    manager.SetLanguage("", CatalogFolder());
    EXPECT_EQ(manager.Translate(L"Retry"), L"Réessayer");
}

// The choice the main window makes at start: the user's language when the shipped list
// supports it, else English, and the catalog of that choice.
TEST_F(Translation, TheUserLanguageIsUsedOnlyWhenTheShippedListSupportsIt) {
    manager.LoadLanguageList(FromUtf8(BinDir().string() + "/"));
    testing_support::ScopedEnv lcMessages("LC_MESSAGES", "");
    testing_support::ScopedEnv lang("LANG", "");
    struct Case {
        const char* lcAll;
        const char* code;
        const wchar_t* installNow;
    } cases[] = {
        {"ja_JP.UTF-8", "ja", L"今すぐインストール"},
        {"zh_CN.UTF-8", "zh", L"立即安装"},
        {"sv_SE.UTF-8", "en", L"Install Now"},
        {"C", "en", L"Install Now"},
        {"", "en", L"Install Now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lcAll);
        testing_support::ScopedEnv lcAll("LC_ALL", c.lcAll);
        const std::string code = manager.SupportedOrEnglish(manager.GetUserLanguage());
        EXPECT_EQ(code, c.code);
        manager.SetLanguage(code, CatalogFolder());
        EXPECT_EQ(manager.Translate(L"Install Now"), c.installNow);
    }
}

TEST(LanguageManagerInstance, IsOneForTheProcess) {
    EXPECT_EQ(&GetLanguageManager(), &GetLanguageManager());
}
