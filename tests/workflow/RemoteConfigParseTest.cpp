#include <gtest/gtest.h>

#include <random>

#include "support/TestSupport.h"
#include "workflow/RemoteConfig.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

struct Parsed {
    std::string offline;
    ConfigResult result;
};

Parsed Parse(const std::string& bytes) {
    TempDir dir;
    WriteFile(dir / "installFile.ini", bytes);
    Parsed parsed;
    EXPECT_TRUE(
        ParseRemoteConfig((dir / "installFile.ini").string(), parsed.offline, parsed.result));
    return parsed;
}

std::string RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xff);
    }
    return bytes;
}

}  // namespace

TEST(ParseRemoteConfig, ReadsTheSectionsKeysExactly) {
    const Parsed parsed = Parse(
        "; comment\r\n[VeltranoCorvexa]\r\nDownLoadUrl=https://h/first\r\n"
        "FrameworkUrl=https://h/f.exe\r\nCheckUpdateDownLoadUrl=https://h/p.exe\r\n"
        "DownLoadUrl=https://h/offline\r\nframeworkurl=https://h/lower.exe\r\n"
        "Other=https://h/other.exe\r\nMirrorUrl=https://h/mirror.exe\r\n"
        "CheckUpdateUrl=https://h/update.exe\r\nFrameworkUrlOld=https://h/old.exe\r\n");
    EXPECT_EQ(parsed.offline, "https://h/offline");
    EXPECT_EQ(parsed.result, (ConfigResult{{"https://h/f.exe", RemoteFileInfo{}},
                                           {"https://h/p.exe", RemoteFileInfo{}}}));
}

TEST(ParseRemoteConfig, SurvivesHostileFiles) {
    std::string manyKeys = "[VeltranoCorvexa]\n";
    for (int i = 0; i < 10000; ++i) {
        manyKeys += "Key" + std::to_string(i) + "=value\n";
    }
    manyKeys += "FrameworkUrl=https://h/late.exe\n";
    const std::string hugeLine =
        "[VeltranoCorvexa]\nCheckUpdateDownLoadUrl=https://h/" + std::string(1 << 20, 'a') + "\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t entries;
    };
    const Case cases[] = {
        {"empty file", "", 0},
        {"binary", RandomBytes(1 << 16, 1), 0},
        {"binary inside the section", "[VeltranoCorvexa]\n" + RandomBytes(1 << 14, 2), 0},
        {"huge line", hugeLine, 0},
        {"huge section name", "[" + std::string(1 << 20, 'V') + "]\nFrameworkUrl=x\n", 0},
        {"unclosed section header", "[VeltranoCorvexa\nFrameworkUrl=https://h/f.exe\n", 0},
        {"10000 keys: the section is read up to its bound", manyKeys, 0},
        {"zero bytes in a value", std::string("[VeltranoCorvexa]\nFrameworkUrl=a\0b\n", 35), 1},
        {"invalid UTF-8: the entry is dropped",
         "[VeltranoCorvexa]\nFrameworkUrl=https://h/\xff\xfe.exe\n", 0},
        {"section repeated",
         "[VeltranoCorvexa]\nFrameworkUrl=https://h/1.exe\n[VeltranoCorvexa]\n"
         "FrameworkUrl=https://h/2.exe\n",
         2},
        {"only '=' signs", "[VeltranoCorvexa]\n=\n==\n=FrameworkUrl\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed parsed = Parse(c.bytes);
        EXPECT_EQ(parsed.result.size(), c.entries);
    }
}

TEST(ParseRemoteConfig, HashesArePinnedToTheEntryOfTheirAddress) {
    const std::string hash(64, 'a');
    TempDir dir;
    WriteFile(dir / "installFile.ini",
              "[VeltranoCorvexa]\nCheckUpdateDownLoadSha256=" + std::string(64, 'A') +
                  "\nFrameworkUrl=https://h/dir/f.exe?x=1\nCheckUpdateDownLoadUrl=https://h/p.exe\n"
                  "FrameworkSha256=short\nMirrorSha256=" + hash + "\n");
    std::string offline;
    ConfigResult result;
    ParseRemoteConfig((dir / "installFile.ini").string(), offline, result);
    std::map<std::string, std::optional<std::string>> pins;
    for (const auto& [address, remote] : result) {
        pins[address] = remote.sha256;
    }
    EXPECT_EQ(pins, (std::map<std::string, std::optional<std::string>>{
                        {"https://h/dir/f.exe?x=1", std::nullopt}, {"https://h/p.exe", hash}}));
}

TEST(ParseRemoteConfig, AMissingFileFindsNothing) {
    std::string offline = "kept";
    ConfigResult result;
    EXPECT_TRUE(ParseRemoteConfig("/nonexistent/installFile.ini", offline, result));
    EXPECT_EQ(offline, "kept");
    EXPECT_TRUE(result.empty());
}
