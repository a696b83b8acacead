#include <gtest/gtest.h>

#include <random>

#include "platform/FileSha256.h"
#include "support/TestSupport.h"

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(FileSha256, KnownDigests) {
    TempDir dir;
    const struct {
        std::string content;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "file", c.content);
        EXPECT_EQ(platform::FileSha256(dir / "file"), c.digest) << c.content.size() << " bytes";
    }
}

TEST(FileSha256, AgreesWithSha256sumAcrossReadBoundaries) {
    TempDir dir;
    std::mt19937 random(13);
    std::string bytes((3 << 20) + 17, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(random());
    }
    WriteFile(dir / "package.exe", bytes);
    const auto sum =
        testing_support::RunProcess({"/usr/bin/sha256sum", (dir / "package.exe").string()});
    ASSERT_EQ(sum.exitCode, 0) << sum.err;
    EXPECT_EQ(platform::FileSha256(dir / "package.exe"), sum.out.substr(0, 64));
}

TEST(FileSha256, AFileThatCannotBeReadGivesNoDigestAndNamesTheCause) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(platform::FileSha256(dir / "missing.exe", &error));
    EXPECT_NE(error.find("missing.exe"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(platform::FileSha256(dir.Path(), &error)) << "a folder is not a package";
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}
