#include <gtest/gtest.h>

#include <fstream>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "MessageCatalog.h"
#include "app/LanguageManager.h"
#include "app/TextConversion.h"
#include "support/TestSupport.h"

using testing_support::BinDir;
using testing_support::SourceDir;

namespace {

// The texts the program shows, each its own key ("?" belongs to the key).
const char* const kMessageTexts[] = {
    "Install Now",
    "I have read and accept",
    "EULA",
    "and",
    "Privacy Policy",
    "Custom Installation",
    "Language",
    "Installation Path",
    "Agree to participate in Customer Experience Improvement Program",
    "Downloading...",
    "Installing...",
    "Please wait a moment...",
    "Record?PC?screen,?webcam,?",
    "and?even?draw?on?the?screen",
    "while?recording.",
    "Combine?screen?recording",
    "with?webcam?real-time",
    "narration.",
    "Multiple?recording?",
    "modes?to?capture?video",
    "tutorials,online?courses,?etc.",
    "Make Movies Easily",
    "From the first scene to the last.",
    "Full Quality",
    "High Speed",
    "More Than",
    "1000 ",
    "Conversion Formats",
    "Batch Convert Videos",
    "Convert Videos",
    "for Many Devices",
    "Download failed",
    "Please check the network connection.",
    "Veltrano Corvexa",
    "Convert Videos & Download Videos.",
    "Installation failed",
    "Failed to install Veltrano Corvexa to your computer.",
    "Start Now",
    "Offline download",
    "Retry",
    "Installation",
    "Setup needs to uninstall the previous installation of Veltrano Corvexa first. Do you like "
    "to continue?",
    "Yes",
    "No",
    "Installation Complete",
    "Quit",
    "Quit installation",
    "Are you sure you want to quit installation?",
    "Warning",
    "Are you sure you're going to continue?",
    "caution:never install the software on the drive thatcontains lost data.this may cause disk "
    "overwrite and permanent data loss!!!",
    "Close",
    "Quit setup and start Veltrano Corvexa immediately.",
    "Later On",
    // The folder browser's title.
    "Select the path:",
    // The main window's refusal of a folder the product's installer could not be given.
    "The folder name must not contain quotes or control characters.",
    // The slideshow's lines, whose gaps are no-break spaces.
    "Record\u00a0PC\u00a0screen,\u00a0webcam,\u00a0",
    "and\u00a0even\u00a0draw\u00a0on\u00a0the\u00a0screen",
    "while\u00a0recording.",
    "Combine\u00a0screen\u00a0recording",
    "with\u00a0webcam\u00a0real-time",
    "Multiple\u00a0recording\u00a0",
    "modes\u00a0to\u00a0capture\u00a0video",
    "tutorials,\u00a0online\u00a0courses,\u00a0etc.",
};

// The user data and tooltips of every element of every layout of the skin: the keys ApplyTexts
// and the windows' tooltips ask for.
std::set<std::string> LayoutKeys() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator(SourceDir() / "skin_anima")) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        pugi::xml_document document;
        EXPECT_TRUE(document.load_file(entry.path().c_str())) << entry.path();
        for (const char* attribute : {"userdata", "tooltip"}) {
            const std::string path = std::string("//*[@") + attribute + "]";
            for (const pugi::xpath_node& node : document.select_nodes(path.c_str())) {
                const std::string id = node.node().attribute(attribute).value();
                if (!id.empty()) {
                    ids.insert(id);
                }
            }
        }
    }
    return ids;
}

// A C++ string literal's content with its escapes resolved (the forms our sources use).
std::string Unescape(const std::string& literal) {
    std::wstring out;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] != '\\' || i + 1 == literal.size()) {
            // A character as written, a UTF-8 sequence taken whole.
            std::size_t end = i + 1;
            while (end < literal.size() && (literal[end] & 0xc0) == 0x80) {
                ++end;
            }
            out += FromUtf8(literal.substr(i, end - i));
            i = end - 1;
            continue;
        }
        const char kind = literal[++i];
        if (kind == 'u' || kind == 'U' || kind == 'x') {
            const std::size_t digits = kind == 'u' ? 4 : kind == 'U' ? 8 : 2;
            out += static_cast<wchar_t>(std::stoul(literal.substr(i + 1, digits), nullptr, 16));
            i += digits;
        } else {
            out += kind == 'n' ? L'\n' : kind == 't' ? L'\t' : static_cast<wchar_t>(kind);
        }
    }
    return ToUtf8(out);
}

// Every literal key handed to Translate anywhere in the program's sources.
std::set<std::string> SourceKeys() {
    const std::regex call(R"re(Translate\s*\(\s*L"((?:[^"\\]|\\.)*)"\s*\))re");
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SourceDir() / "src")) {
        const auto extension = entry.path().extension();
        if (extension != ".cpp" && extension != ".h") {
            continue;
        }
        const std::string text = testing_support::ReadFile(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
            ids.insert(Unescape((*it)[1]));
        }
    }
    return ids;
}

std::vector<std::string> ShippedCodes() {
    CLanguageManager manager;
    manager.LoadLanguageList(FromUtf8(BinDir().string() + "/"));
    std::vector<std::string> codes;
    for (const auto& [code, third] : manager.SupportedLanguages()) {
        codes.push_back(ToUtf8(code));
    }
    return codes;
}

std::map<std::string, std::string> Catalog(const std::string& code) {
    const auto path = BinDir() / "skin_anima" / "lang" / code / "LC_MESSAGES" / (code + ".mo");
    auto catalog = ReadMessageCatalog(path);
    EXPECT_TRUE(catalog) << path;
    return catalog.value_or(std::map<std::string, std::string>{});
}

}  // namespace

TEST(Catalogs, TheShippedListSupportsTheSixLanguagesOfTheProduct) {
    const auto codes = ShippedCodes();
    for (const char* code : {"en", "ja", "de", "fr", "es", "zh"}) {
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
    }
}

TEST(Catalogs, EverySupportedLanguageHasEveryKeyTranslated) {
    std::set<std::string> ids(std::begin(kMessageTexts), std::end(kMessageTexts));
    const auto layoutIds = LayoutKeys();
    const auto sourceIds = SourceKeys();
    ids.insert(layoutIds.begin(), layoutIds.end());
    ids.insert(sourceIds.begin(), sourceIds.end());
    for (const std::string& code : ShippedCodes()) {
        const auto catalog = Catalog(code);
        for (const std::string& id : ids) {
            const auto entry = catalog.find(id);
            EXPECT_TRUE(entry != catalog.end() && !entry->second.empty())
                << "catalog " << code << " lacks \"" << id << "\"";
        }
    }
}

TEST(Catalogs, AllCatalogsHoldTheSameKeys) {
    const auto english = Catalog("en");
    ASSERT_FALSE(english.empty());
    for (const std::string& code : ShippedCodes()) {
        const auto catalog = Catalog(code);
        for (const auto& [id, text] : catalog) {
            EXPECT_TRUE(english.contains(id)) << code << " has a stale key \"" << id << "\"";
        }
        EXPECT_EQ(catalog.size(), english.size()) << code;
    }
}

// The English catalog shows every key as it stands, so English never differs from the
// program's own texts.
TEST(Catalogs, TheEnglishCatalogIsTheKeysThemselves) {
    for (const auto& [id, text] : Catalog("en")) {
        EXPECT_EQ(text, id);
    }
}

TEST(Catalogs, TheSourceScanSeesEscapedKeys) {
    EXPECT_EQ(Unescape(R"(Record\u00a0PC)"), "Record\u00a0PC");
    EXPECT_EQ(Unescape(R"(say \"hi\" \\ )"), "say \"hi\" \\ ");
    EXPECT_EQ(Unescape("日本"), "日本");
}
