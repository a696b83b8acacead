#include <gtest/gtest.h>

#include "app/PackageSha256.h"
#include "app/TextConversion.h"
#include "download/PackageHashCheck.h"
#include "download/ResumeJournal.h"
#include "support/TestSupport.h"

using testing_support::TempDir;
using testing_support::Upper;
using testing_support::WriteFile;

namespace {

// SHA-256 of "abc".
const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

}  // namespace

TEST(PackageHashCheck, ComparesThePackageWithTheHashTheConfigurationNamed) {
    TempDir dir;
    const struct {
        const char* name;
        const char* content;   // nullptr: no file
        std::string iniValue;  // as the remote configuration wrote it
        PackageHashResult result;
    } cases[] = {
        {"matching", "abc", kAbc, PackageHashResult::Matches},
        {"upper-case hex", "abc", Upper(kAbc), PackageHashResult::Matches},
        {"other bytes", "abd", kAbc, PackageHashResult::Differs},
        {"no hash named", "abd", "", PackageHashResult::NotNamed},
        {"malformed hash counts as none", "abd", kAbc.substr(1), PackageHashResult::NotNamed},
        {"file missing", nullptr, kAbc, PackageHashResult::Differs},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir / "setup.exe");
        if (c.content) {
            WriteFile(dir / "setup.exe", c.content);
        }
        const auto pin = ParsePackageSha256("CheckUpdateDownLoadSha256", c.iniValue);
        EXPECT_EQ(CheckPackageHash(FromUtf8((dir / "setup.exe").string()), pin), c.result)
            << c.name;
    }
}

TEST(PackageHashCheck, ARefusedPackageLeavesNothingBehind) {
    TempDir dir;
    const std::wstring package = FromUtf8((dir / "setup.exe").string());
    WriteFile(dir / "setup.exe", "wrong");
    for (int i = 0; i < 3; ++i) {
        WriteFile(dir / ("setup.exe_" + std::to_string(i)), "part");
    }
    PrepareResume(package, {"https://h/setup.exe", 12, 1, "", {{0, 4}, {4, 4}, {8, 4}}});
    WriteFile(dir / "other.exe_0", "another package's segment");
    DiscardRefusedPackage(package);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"other.exe_0"});
}
