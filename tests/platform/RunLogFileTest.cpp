#include <gtest/gtest.h>

#include "platform/RunLogFile.h"
#include "support/TestSupport.h"

using testing_support::ReadFile;
using testing_support::TempDir;

TEST(RunLogFile, LastRunsKeepsWholeRunsFromTheEnd) {
    const struct {
        const char* name;
        const char* log;
        int kept;
        const char* result;
    } cases[] = {
        {"empty", "", 4, ""},
        {"fewer runs than kept", "# a\nx\n# b\n", 4, "# a\nx\n# b\n"},
        {"exactly kept", "# a\n# b\n", 2, "# a\n# b\n"},
        {"oldest dropped", "# a\nx\n# b\ny\n# c\nz\n", 2, "# b\ny\n# c\nz\n"},
        {"lines before the first run count as one", "old\n# a\n# b\n", 2, "# a\n# b\n"},
        {"marker only at a line start", "# a\nx # b\n# c\n", 1, "# c\n"},
        {"last line without a break", "# a\n# b", 1, "# b"},
        {"nothing kept", "# a\n", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::LastRuns(c.log, "# ", c.kept), c.result) << c.name;
    }
}

TEST(RunLogFile, ARunGoingOnKeepsWritingWhileAnotherTrimsTheLog) {
    TempDir dir;
    const auto path = dir / "deep" / "folder" / "run.log";
    auto first = platform::RunLogFile::Open(path, "# ", 3, "# first");
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->Append("before"));
    // Each later run replaces the file when it trims; the first holds the replaced one open.
    for (int run = 0; run < 4; ++run) {
        ASSERT_TRUE(platform::RunLogFile::Open(path, "# ", 3, "# other " + std::to_string(run)));
    }
    ASSERT_TRUE(first->Append("after the trims"));
    EXPECT_EQ(ReadFile(path), "# other 1\n# other 2\n# other 3\nafter the trims\n");
}

TEST(RunLogFile, RefusesALinkInPlaceOfTheLog) {
    TempDir dir;
    testing_support::WriteFile(dir / "target", "not a log\n");
    std::filesystem::create_symlink(dir / "target", dir / "run.log");
    EXPECT_FALSE(platform::RunLogFile::Open(dir / "run.log", "# ", 5, "# run"));
    EXPECT_EQ(ReadFile(dir / "target"), "not a log\n");
}
