#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/FileTree.h"
#include "support/TestSupport.h"

using platform::PublishFileTree;
using platform::PublishOutcome;
using testing_support::ReadFile;
using testing_support::TempDir;

namespace fs = std::filesystem;

TEST(PlainRelativePath, AcceptsOnlyNamesThatStayInsideTheirFolder) {
    for (const char* good : {"a", "lang/ja/LC_MESSAGES/ja.mo", "..a", "a..", ".hidden"}) {
        EXPECT_TRUE(platform::IsPlainRelativePath(good)) << good;
    }
    for (const char* bad : {"", "/etc/passwd", "..", "../a", "a/../../b", "a/./b", "a//b",
                            "a/", "."}) {
        EXPECT_FALSE(platform::IsPlainRelativePath(bad)) << bad;
    }
    EXPECT_FALSE(platform::IsPlainRelativePath(std::string("a\0b", 3)));
}

TEST(PublishFileTree, WritesTheWholeTreePrivatelyAndLeavesNoPartialFolder) {
    TempDir dir;
    const std::string target = (dir / "skin-1").string();
    std::string why;
    ASSERT_EQ(PublishFileTree(target, {{"Config.ini", "[Config]"}, {"lang/ja/ja.mo", "mo"}}, &why),
              PublishOutcome::Published)
        << why;
    EXPECT_EQ(ReadFile(dir / "skin-1/lang/ja/ja.mo"), "mo");
    struct stat status {};
    ASSERT_EQ(::stat((dir / "skin-1/Config.ini").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir / "skin-1/lang").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(PublishFileTree, AnExistingFolderIsKeptAsItIs) {
    TempDir dir;
    const std::string target = (dir / "skin-1").string() + "/";
    std::string why;
    ASSERT_EQ(PublishFileTree(target, {{"a", "first"}}, &why), PublishOutcome::Published);
    EXPECT_EQ(PublishFileTree(target, {{"a", "second"}}, &why), PublishOutcome::AlreadyThere);
    EXPECT_EQ(ReadFile(dir / "skin-1/a"), "first");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(PublishFileTree, ABadNameOrAnUnwritableFolderFailsWithoutATrace) {
    TempDir dir;
    std::string why;
    EXPECT_EQ(PublishFileTree((dir / "skin").string(), {{"ok", "x"}, {"../escape", "x"}}, &why),
              PublishOutcome::Failed);
    EXPECT_NE(why.find("../escape"), std::string::npos) << why;
    // Two entries naming the same file: the second cannot be created exclusively.
    EXPECT_EQ(PublishFileTree((dir / "skin").string(), {{"a", "x"}, {"a", "y"}}, &why),
              PublishOutcome::Failed);
    EXPECT_FALSE(fs::exists(dir / "escape"));
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    EXPECT_EQ(PublishFileTree((dir / "missing/skin").string(), {{"a", "x"}}, &why),
              PublishOutcome::Failed);
    EXPECT_NE(why, "");
}
