#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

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
    auto first = platform::RunLogFile::Open(path, "# ", {3}, "# first");
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->Append("before"));
    // Each later run replaces the file when it trims; the first holds the replaced one open.
    for (int run = 0; run < 4; ++run) {
        ASSERT_TRUE(platform::RunLogFile::Open(path, "# ", {3}, "# other " + std::to_string(run)));
    }
    ASSERT_TRUE(first->Append("after the trims"));
    EXPECT_EQ(ReadFile(path), "# other 1\n# other 2\n# other 3\nafter the trims\n");
}

TEST(RunLogFile, RefusesALinkInPlaceOfTheLog) {
    TempDir dir;
    testing_support::WriteFile(dir / "target", "not a log\n");
    std::filesystem::create_symlink(dir / "target", dir / "run.log");
    EXPECT_FALSE(platform::RunLogFile::Open(dir / "run.log", "# ", {5}, "# run"));
    EXPECT_EQ(ReadFile(dir / "target"), "not a log\n");
}

TEST(RunLogFile, ALineThatReachesTheRunLimitExactlyIsKeptAndTheNextIsNot) {
    TempDir dir;
    const auto path = dir / "run.log";
    // "# run\n" is 6 bytes, "0123456789\n" 11: the limit is reached exactly.
    auto log = platform::RunLogFile::Open(path, "# ", {5, 17}, "# run");
    ASSERT_TRUE(log);
    ASSERT_TRUE(log->Append("0123456789"));
    ASSERT_TRUE(log->Append("x"));
    ASSERT_TRUE(log->Append("y"));
    EXPECT_EQ(ReadFile(path),
              "# run\n0123456789\n... this run's log reached 17 bytes; later lines are left out\n");
    // The limit is one run's: the next run writes again.
    auto next = platform::RunLogFile::Open(path, "# ", {5, 17}, "# next");
    ASSERT_TRUE(next);
    ASSERT_TRUE(next->Append("z"));
    EXPECT_TRUE(ReadFile(path).ends_with("later lines are left out\n# next\nz\n"));
}

namespace {

constexpr uid_t kOtherUser = 4242;

// One shape of the log's path that someone else prepared. `home` is a folder of ours; the log
// is home/state/app/run.log; `aside` is a folder of ours outside it, for targets.
struct PlantedPath {
    const char* what;
    std::function<void(const std::filesystem::path& home, const std::filesystem::path& aside)>
        plant;
    bool opens;
    const char* why;  // a part of the refusal's line
};

void MakeFolder(const std::filesystem::path& path, mode_t mode) {
    std::filesystem::create_directories(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

void Chown(const std::filesystem::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
}

const PlantedPath kPlanted[] = {
    {"missing folders are made", [](auto&, auto&) {}, true, ""},
    {"a FIFO in place of the log",
     [](auto& home, auto&) {
         MakeFolder(home / "state" / "app", 0700);
         ASSERT_EQ(::mkfifo((home / "state" / "app" / "run.log").c_str(), 0600), 0);
     },
     false, "not a regular file"},
    {"a link to an endless device in place of the log",
     [](auto& home, auto&) {
         MakeFolder(home / "state" / "app", 0700);
         std::filesystem::create_symlink("/dev/zero", home / "state" / "app" / "run.log");
     },
     false, "symbolic link"},
    {"an endless device node under the log's name",
     [](auto& home, auto&) {
         MakeFolder(home / "state" / "app", 0700);
         ASSERT_EQ(::mknod((home / "state" / "app" / "run.log").c_str(), S_IFCHR | 0600,
                           makedev(1, 5)),
                   0);
     },
     false, "not a regular file"},
    {"a hard link to a file elsewhere under the log's name",
     [](auto& home, auto& aside) {
         MakeFolder(home / "state" / "app", 0700);
         testing_support::WriteFile(aside / "target", "not a log\n");
         std::filesystem::create_hard_link(aside / "target", home / "state" / "app" / "run.log");
     },
     false, "hard link"},
    {"a log folder linked to a folder elsewhere",
     [](auto& home, auto& aside) {
         MakeFolder(home / "state", 0700);
         MakeFolder(aside / "secret", 0700);
         std::filesystem::create_directory_symlink(aside / "secret", home / "state" / "app");
     },
     false, "symbolic link or not a folder"},
    {"a log file another user made",
     [](auto& home, auto&) {
         MakeFolder(home / "state" / "app", 0700);
         testing_support::WriteFile(home / "state" / "app" / "run.log", "theirs\n");
         Chown(home / "state" / "app" / "run.log");
     },
     false, "belongs to uid 4242"},
    {"a lock file another user made",
     [](auto& home, auto&) {
         MakeFolder(home / "state" / "app", 0700);
         testing_support::WriteFile(home / "state" / "app" / "run.log.lock", "");
         Chown(home / "state" / "app" / "run.log.lock");
     },
     false, "belongs to uid 4242"},
    {"a folder of another user on the way",
     [](auto& home, auto&) {
         MakeFolder(home / "state", 0700);
         Chown(home / "state");
     },
     false, "belongs to uid 4242"},
    {"a folder its group may write to",
     [](auto& home, auto&) { MakeFolder(home / "state", 0770); }, false, "others may write"},
    {"a folder anyone may write to",
     [](auto& home, auto&) { MakeFolder(home / "state", 0777); }, false, "others may write"},
    {"a sticky folder anyone may write to, as the temporary folder",
     [](auto& home, auto&) { MakeFolder(home / "state", 01777); }, true, ""},
};

class PlantedLogPath : public testing::TestWithParam<PlantedPath> {};

// Opens the log in a child with an alarm, so a log that blocks fails the case instead of
// hanging the suite. The child's refusal line comes back through `whyFile`.
int OpenInChild(const std::filesystem::path& log, const std::filesystem::path& whyFile) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);
        std::string why;
        const bool opened =
            platform::RunLogFile::Open(log, "# ", {5}, "# run", &why).has_value() &&
            platform::RunLogFile::Open(log, "# ", {5}, "# again", &why).has_value();
        std::ofstream(whyFile) << why;
        ::_exit(opened ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST_P(PlantedLogPath, OpensOnlyARegularFileOfOursThroughFoldersOfOurs) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making another user's files needs root";
    }
    const PlantedPath& c = GetParam();
    TempDir root;
    const auto home = root / "home";
    const auto aside = root / "aside";
    MakeFolder(home, 0700);
    MakeFolder(aside, 0700);
    c.plant(home, aside);
    const auto log = home / "state" / "app" / "run.log";
    const int result = OpenInChild(log, root / "why");
    ASSERT_NE(result, 128 + SIGALRM) << "opening the log blocked";
    ASSERT_EQ(result, c.opens ? 0 : 1) << ReadFile(root / "why");
    EXPECT_NE(ReadFile(root / "why").find(c.why), std::string::npos) << ReadFile(root / "why");
    // Nothing was made or written outside the log's own folder.
    EXPECT_FALSE(std::filesystem::exists(aside / "secret" / "run.log"));
    if (std::filesystem::exists(aside / "target")) {
        EXPECT_EQ(ReadFile(aside / "target"), "not a log\n");
    }
    if (c.opens) {
        EXPECT_EQ(ReadFile(log), "# run\n# again\n");
        struct stat info {};
        ASSERT_EQ(::stat(log.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(log.parent_path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    } else if (std::filesystem::is_regular_file(log) && !std::filesystem::is_symlink(log)) {
        EXPECT_EQ(ReadFile(log).find("# run"), std::string::npos) << "a refused log was written";
    }
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedLogPath, testing::ValuesIn(kPlanted),
                         testing_support::NameFromWhat());

TEST(RunLogFile, AnEarlierLogFarOverTheCapIsReadFromItsEndOnly) {
    TempDir dir;
    const auto path = dir / "run.log";
    {
        // An 8 GiB run (a sparse file) before two short ones: reading it whole would exhaust
        // memory; only the tail is read, and the whole runs in it are kept.
        std::ofstream(path) << "# huge\n";
        const std::string tail = "\n# second\nb\n# third\nc\n";
        std::filesystem::resize_file(path, std::uintmax_t{8} << 30);
        std::ofstream out(path, std::ios::app);
        out << tail;
    }
    auto log = platform::RunLogFile::Open(path, "# ", {3, 64 * 1024}, "# now");
    ASSERT_TRUE(log);
    EXPECT_EQ(ReadFile(path), "# second\nb\n# third\nc\n# now\n");
}
