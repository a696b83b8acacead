#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "app/LanguageManager.h"
#include "app/TextConversion.h"
#include "support/TestSupport.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using Map = std::map<std::wstring, std::wstring>;
using namespace std::string_literals;

// Writes `bytes` as skin_anima/Language.ini below a fresh folder and reads it.
class LanguageListFile {
public:
    explicit LanguageListFile(const std::string& bytes) {
        WriteFile(dir_ / "skin_anima" / "Language.ini", bytes);
    }
    std::wstring ExeFolder() const { return FromUtf8(dir_.Path().string() + "/"); }

private:
    TempDir dir_;
};

struct ListCase {
    const char* name;
    std::string bytes;
    Map languages;
    Map supported;
};

// Keeps failure messages readable: the case's name instead of its bytes.
[[maybe_unused]] void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.name;
}

std::string Repeat(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// 1024 bytes: a header, 40 complete lines of 25 bytes, and the first 5 bytes of a last line.
std::string LongerThanTheBuffer() {
    std::string text = "[Language]\r\n" + std::string(1, 'x') + "\r\n";  // 15 bytes
    for (int i = 0; i < 40; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "Language%02d=l%02d=Third%03d\r\n", i, i, i);
        text += line;  // 25 bytes each
    }
    text += std::string(1024 - text.size(), 'p');  // the cut line: no line end
    text += "=cut=x\r\nAfter=af=x\r\n";
    return text;
}

Map LongerThanTheBufferLanguages() {
    Map map;
    for (int i = 0; i < 40; ++i) {
        wchar_t name[16], code[8];
        std::swprintf(name, 16, L"Language%02d", i);
        std::swprintf(code, 8, L"l%02d", i);
        map[name] = code;
    }
    return map;
}

Map LongerThanTheBufferSupported() {
    Map map;
    for (int i = 0; i < 40; ++i) {
        wchar_t code[8], third[16];
        std::swprintf(code, 8, L"l%02d", i);
        std::swprintf(third, 16, L"Third%03d", i);
        map[code] = third;
    }
    return map;
}

const ListCase kListCases[] = {
    {"three fields fill both maps",
     "[Language]\r\nEnglish=en=English\r\n日本語=ja=Japanese\r\n\r\n",
     {{L"English", L"en"}, {L"日本語", L"ja"}},
     {{L"en", L"English"}, {L"ja", L"Japanese"}}},
    {"two fields fill only the list",
     "[Language]\r\nEnglish=en=English\r\nKlingon=tlh\r\n",
     {{L"English", L"en"}, {L"Klingon", L"tlh"}},
     {{L"en", L"English"}}},
    {"an empty middle line stops reading",
     "[Language]\r\nEnglish=en=English\r\n\r\nDeutsch=de=German\r\n",
     {{L"English", L"en"}},
     {{L"en", L"English"}}},
    {"a last line without CR LF is ignored",
     "[Language]\r\nEnglish=en=English\r\nDeutsch=de=German",
     {{L"English", L"en"}},
     {{L"en", L"English"}}},
    {"the first line is skipped whatever it holds",
     "Français=fr=French\r\nEnglish=en=English\r\n",
     {{L"English", L"en"}},
     {{L"en", L"English"}}},
    {"a file without CR LF gives nothing", "[Language]\nEnglish=en=English\n", {}, {}},
    {"a lone LF inside a line stays part of it",
     "[Language]\r\nEng\nlish=en=Eng\nlish\r\n",
     {{L"Eng\nlish", L"en"}},
     {{L"en", L"Eng\nlish"}}},
    {"lines without a name or without = are skipped",
     "[Language]\r\n=xx=Nameless\r\nNo separator\r\nEnglish=en=English\r\n",
     {{L"English", L"en"}},
     {{L"en", L"English"}}},
    {"only the first two = split",
     "[Language]\r\nEnglish=en=a=b\r\n",
     {{L"English", L"en"}},
     {{L"en", L"a=b"}}},
    {"empty code and third field are kept as given",
     "[Language]\r\nNone=\r\nBlank==\r\n",
     {{L"None", L""}, {L"Blank", L""}},
     {{L"", L""}}},
    {"the first occurrence wins in both maps",
     "[Language]\r\nEnglish=en=First\r\nEnglish=xx=Second\r\nBritish=en=Third\r\n",
     {{L"English", L"en"}, {L"British", L"en"}},
     {{L"en", L"First"}, {L"xx", L"Second"}}},
    {"the text ends at the first zero byte",
     "[Language]\r\nEnglish=en=English\r\nDeu\0tsch=de=German\r\n"s,
     {{L"English", L"en"}},
     {{L"en", L"English"}}},
    {"an empty file gives nothing", "", {}, {}},
    {"only a header gives nothing", "[Language]\r\n", {}, {}},
    {"a file over 1024 bytes is read up to the buffer, without its cut line", LongerThanTheBuffer(),
     LongerThanTheBufferLanguages(), LongerThanTheBufferSupported()},
};

}  // namespace

class LanguageListCases : public testing::TestWithParam<ListCase> {};

TEST_P(LanguageListCases, FillsTheMapsByTheReadingRules) {
    const ListCase& c = GetParam();
    LanguageListFile file(c.bytes);
    CLanguageManager manager;
    manager.LoadLanguageList(file.ExeFolder());
    EXPECT_EQ(manager.Languages(), c.languages);
    EXPECT_EQ(manager.SupportedLanguages(), c.supported);
}

INSTANTIATE_TEST_SUITE_P(LanguageIni, LanguageListCases, testing::ValuesIn(kListCases),
                         [](const testing::TestParamInfo<ListCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST(LanguageList, AMissingFileLeavesBothListsEmpty) {
    TempDir dir;
    CLanguageManager manager;
    manager.LoadLanguageList(FromUtf8(dir.Path().string() + "/"));
    EXPECT_TRUE(manager.Languages().empty());
    EXPECT_TRUE(manager.SupportedLanguages().empty());
    EXPECT_FALSE(manager.IsLanguageSupported("en"));
    EXPECT_EQ(manager.SupportedOrEnglish("ja"), "en");
}

TEST(LanguageList, AFolderInPlaceOfTheFileLeavesBothListsEmpty) {
    TempDir dir;
    std::filesystem::create_directories(dir / "skin_anima" / "Language.ini");
    CLanguageManager manager;
    manager.LoadLanguageList(FromUtf8(dir.Path().string() + "/"));
    EXPECT_TRUE(manager.Languages().empty());
}

TEST(LanguageList, ASecondLoadKeepsTheEntriesAlreadyPresent) {
    CLanguageManager manager;
    {
        LanguageListFile first("[Language]\r\nEnglish=en=First\r\n");
        manager.LoadLanguageList(first.ExeFolder());
    }
    LanguageListFile second("[Language]\r\nEnglish=de=Second\r\nDeutsch=de=German\r\n");
    manager.LoadLanguageList(second.ExeFolder());
    EXPECT_EQ(manager.Languages(), (Map{{L"English", L"en"}, {L"Deutsch", L"de"}}));
    EXPECT_EQ(manager.SupportedLanguages(), (Map{{L"en", L"First"}, {L"de", L"Second"}}));
}

TEST(LanguageList, SupportIsByCodeOfAThreeFieldLine) {
    LanguageListFile file("[Language]\r\nEnglish=en=English\r\nKlingon=tlh\r\n");
    CLanguageManager manager;
    manager.LoadLanguageList(file.ExeFolder());
    EXPECT_TRUE(manager.IsLanguageSupported("en"));
    EXPECT_FALSE(manager.IsLanguageSupported("tlh"));
    EXPECT_FALSE(manager.IsLanguageSupported("English"));
    EXPECT_FALSE(manager.IsLanguageSupported(""));
    EXPECT_EQ(manager.SupportedOrEnglish("tlh"), "en");
}

TEST(LanguageList, TheUserLanguageComesFromTheEnvironment) {
    LanguageListFile file("[Language]\r\nEnglish=en=English\r\n日本語=ja=Japanese\r\n");
    CLanguageManager manager;
    manager.LoadLanguageList(file.ExeFolder());
    testing_support::ScopedEnv lcAll("LC_ALL", "");
    testing_support::ScopedEnv lcMessages("LC_MESSAGES", "");
    {
        testing_support::ScopedEnv lang("LANG", "ja_JP.UTF-8");
        EXPECT_EQ(manager.GetUserLanguage(), "ja");
        EXPECT_EQ(manager.SupportedOrEnglish(manager.GetUserLanguage()), "ja");
    }
    {
        testing_support::ScopedEnv lang("LANG", "pt_BR.UTF-8");
        EXPECT_EQ(manager.GetUserLanguage(), "pt");
        EXPECT_EQ(manager.SupportedOrEnglish(manager.GetUserLanguage()), "en");
    }
}

// Hostile files: random bytes, invalid UTF-8, endless lines, separators only. The reader
// must neither crash nor read past its buffer (this test runs under ASan), and what it
// stores must obey the reading rules.
TEST(LanguageList, HostileFilesAreReadWithoutHarm) {
    std::mt19937 random(20261216);
    const std::string pieces[] = {"\r\n",         "=", "\r", "\n",  "\xff\xfe",        "\xc3",
                                  "\xe6\x97\xa5", "A", "en", "\0"s, "\xf4\x90\x80\x80"};
    std::vector<std::string> files = {
        "\r\n",
        "\r\n\r\n\r\n",
        "[L]\r\n" + Repeat("=", 5000) + "\r\n",
        "[L]\r\n" + Repeat("a=b=c\r\n", 1000),
        "[L]\r\n" + std::string(1024 - 5, 'n'),
        "[L]\r\n" + std::string(1024 - 7, 'n') + "\r\n",
        "[L]\r\n\xc3\x28=\xa0\xa1=\xf0\x28\x8c\xbc\r\n",
        "[L]\r\n" + Repeat("\xed\xa0\x80=x=y\r\n", 10),
    };
    for (int i = 0; i < 300; ++i) {
        std::string bytes;
        const int count = static_cast<int>(random() % 400);
        for (int j = 0; j < count; ++j) {
            bytes += pieces[random() % std::size(pieces)];
        }
        files.push_back(bytes);
    }
    for (const std::string& bytes : files) {
        LanguageListFile file(bytes);
        CLanguageManager manager;
        manager.LoadLanguageList(file.ExeFolder());
        for (const auto& [name, code] : manager.Languages()) {
            EXPECT_EQ(name.find(L"\r\n"), std::wstring::npos);
            EXPECT_EQ(code.find(L'='), std::wstring::npos);
        }
    }
}
