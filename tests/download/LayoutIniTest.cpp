#include <gtest/gtest.h>

#include <random>
#include <string>

#include "download/LayoutIni.h"

namespace {

const std::string kHash(64, 'a');

LayoutIndex TwoPackages() {
    LayoutIndex index;
    index.configAddress = "https://config.example/app_config/vcx/cx-update-checking.ini";
    index.packages = {
        {"framework-web-installer.exe", "https://cdn.example/fw/framework-web-installer.exe",
         1234, kHash, 1765000000},
        {"corvexa-setup.exe", "https://cdn.example/corvexa-setup.exe", 4294967295u,
         std::string(64, '0'), 0},
    };
    return index;
}

// One package whose [Package1] lines are `lines`.
std::string WithPackage(const std::string& lines) {
    return "[Layout]\nconfig=https://c.example/x.ini\npackages=1\n[Package1]\n" + lines;
}

const std::string kGood = "file=a.exe\nsize=10\nsha256=" + kHash + "\n";

TEST(LayoutIniTest, WhatIsWrittenReadsBackTheSame) {
    const LayoutIndex index = TwoPackages();
    const auto read = ParseLayoutIni(FormatLayoutIni(index));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, index);
    EXPECT_EQ(read->Find("corvexa-setup.exe"), &read->packages[1]);
    EXPECT_EQ(read->Find("corvexa-setup"), nullptr);
}

TEST(LayoutIniTest, ReadsWhatAPersonMightWrite) {
    // CR LF, blanks, any case of keys, sections and hash, comments, a byte-order mark.
    const std::string text = "\xEF\xBB\xBF; made by hand\r\n[layout]\r\nPackages = 1\r\n"
                             "[PACKAGE1]\r\n  File = a.exe \r\nsize=10\r\nSHA256=" +
                             std::string(64, 'F') + "\r\n";
    const auto read = ParseLayoutIni(text);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->packages.size(), 1u);
    EXPECT_EQ(read->packages[0].fileName, "a.exe");
    EXPECT_EQ(read->packages[0].sha256, std::string(64, 'f'));
    EXPECT_EQ(read->packages[0].time, 0);
}

struct RefusedCase {
    const char* name;
    std::string text;
};

TEST(LayoutIniTest, RefusesUnsafeOrMalformedFilesWhole) {
    const std::string sized = "size=10\nsha256=" + kHash + "\n";
    const RefusedCase cases[] = {
        {"empty", ""},
        {"no layout section", "[Package1]\n" + kGood},
        {"no count", "[Layout]\n[Package1]\n" + kGood},
        {"count 0", "[Layout]\npackages=0\n"},
        {"count one past the limit", "[Layout]\npackages=17\n"},
        {"count negative", "[Layout]\npackages=-1\n"},
        {"count huge", "[Layout]\npackages=99999999999999999999999\n"},
        {"a missing section", "[Layout]\npackages=2\n[Package1]\n" + kGood},
        {"no file", WithPackage(sized)},
        {"a path", WithPackage("file=sub/a.exe\n" + sized)},
        {"an absolute name", WithPackage("file=/etc/passwd\n" + sized)},
        {"up", WithPackage("file=..\n" + sized)},
        {"dot", WithPackage("file=.\n" + sized)},
        {"a backslash", WithPackage("file=..\\a.exe\n" + sized)},
        {"a colon", WithPackage("file=c:a.exe\n" + sized)},
        {"a control character", WithPackage("file=a\x1b[2J.exe\n" + sized)},
        {"a name one past its limit", WithPackage("file=" + std::string(256, 'n') + "\n" + sized)},
        {"one file twice",
         "[Layout]\npackages=2\n[Package1]\n" + kGood + "[Package2]\n" + kGood},
        {"size 0", WithPackage("file=a.exe\nsize=0\nsha256=" + kHash + "\n")},
        {"size past 32 bits", WithPackage("file=a.exe\nsize=4294967296\nsha256=" + kHash + "\n")},
        {"size negative", WithPackage("file=a.exe\nsize=-4\nsha256=" + kHash + "\n")},
        {"no hash", WithPackage("file=a.exe\nsize=10\n")},
        {"a short hash", WithPackage("file=a.exe\nsize=10\nsha256=" + kHash.substr(1) + "\n")},
        {"a hash not hex", WithPackage("file=a.exe\nsize=10\nsha256=" + std::string(64, 'g') + "\n")},
        {"a time not a number", WithPackage(kGood + "time=yesterday\n")},
        {"an address over its limit",
         WithPackage(kGood + "address=https://x/" + std::string(2048, 'a') + "\n")},
        {"an address with a line break forged by CR", WithPackage(kGood + "address=a\rb\n")},
        {"over the size limit", WithPackage(kGood) + std::string(65536, ';')},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(ParseLayoutIni(c.text, &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
    // The limits themselves are allowed.
    EXPECT_TRUE(ParseLayoutIni(WithPackage("file=" + std::string(255, 'n') + "\n" + sized)));
    std::string sixteen = "[Layout]\npackages=16\n";
    for (int i = 1; i <= 16; ++i) {
        sixteen += "[Package" + std::to_string(i) + "]\nfile=p" + std::to_string(i) + "\n" + sized;
    }
    EXPECT_TRUE(ParseLayoutIni(sixteen));
}

// Hostile bytes: damaged copies of a good file never crash the reader, and whatever it
// accepts still names plain files only.
TEST(LayoutIniTest, DamagedFilesAreReadSafely) {
    const std::string good = FormatLayoutIni(TwoPackages());
    std::mt19937 random(22);
    for (int round = 0; round < 4000; ++round) {
        std::string text = good;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % (text.size() + 1);
            switch (random() % 4) {
                case 0:
                    if (at < text.size()) text[at] = static_cast<char>(random() % 256);
                    break;
                case 1:
                    text.insert(at, 1, "\0\n=[]/.\\\r"[random() % 9]);
                    break;
                case 2:
                    text.erase(at, random() % 16);
                    break;
                default:
                    text.insert(at, std::string(random() % 300, static_cast<char>(random() % 256)));
                    break;
            }
        }
        const auto read = ParseLayoutIni(text);
        if (read) {
            for (const auto& package : read->packages) {
                ASSERT_TRUE(IsPlainLayoutFileName(package.fileName)) << package.fileName;
                ASSERT_EQ(package.sha256.size(), 64u);
                ASSERT_GT(package.size, 0u);
            }
        }
    }
}

}  // namespace
