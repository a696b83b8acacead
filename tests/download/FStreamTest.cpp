#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "DownloadTestSupport.h"
#include "download/FStream.h"
#include "download/PackageWriter.h"
#include "support/TestSupport.h"

namespace {

using download_testing::Inode;
using download_testing::MergeAndWait;
using download_testing::PatternBytes;
using download_testing::Wide;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace fs = std::filesystem;

class MergeTest : public testing::Test {
protected:
    // Writes the segment files "<package>_<i>" and adds them to the list in index order.
    void AddSegments(const std::string& package, const std::vector<std::string>& contents) {
        for (std::size_t i = 0; i < contents.size(); ++i) {
            const fs::path segment = dir / (package + "_" + std::to_string(i));
            WriteFile(segment, contents[i]);
            list.emplace(Wide(dir / package), Wide(segment));
        }
    }

    TempDir dir;
    CFStream stream;
    CFStream::MergeList list;
};

TEST_F(MergeTest, OneSegmentIsRenamedOverAnOlderPackage) {
    WriteFile(dir / "pkg.exe", "an older package");
    AddSegments("pkg.exe", {"the new bytes"});
    const auto segmentInode = Inode(dir / "pkg.exe_0");

    const auto result = MergeAndWait(stream, list);

    EXPECT_EQ(ReadFile(dir / "pkg.exe"), "the new bytes");
    EXPECT_EQ(Inode(dir / "pkg.exe"), segmentInode);  // renamed, not copied
    EXPECT_FALSE(fs::exists(dir / "pkg.exe_0"));
    EXPECT_EQ(result.size(), 1u);
    EXPECT_EQ(result.count(Wide(dir / "pkg.exe")), 1u);
}

TEST_F(MergeTest, FiveSegmentsAreJoinedInIndexOrderAndDeleted) {
    std::vector<std::string> parts;
    std::string whole;
    for (int i = 0; i < 5; ++i) {
        parts.push_back(PatternBytes(1000 + i * 37, i + 1));
        whole += parts.back();
    }
    WriteFile(dir / "pkg.exe", std::string(20000, 'o'));  // truncated, not overwritten in place
    AddSegments("pkg.exe", parts);

    const auto result = MergeAndWait(stream, list);

    EXPECT_EQ(ReadFile(dir / "pkg.exe"), whole);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(fs::exists(dir / ("pkg.exe_" + std::to_string(i))));
    }
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.begin()->second, Wide(dir / "pkg.exe_4"));
}

TEST_F(MergeTest, FirstSegmentOfALargerPackageIsRenamedIntoPlace) {
    AddSegments("pkg.exe", {"head", "tail"});
    const auto firstInode = Inode(dir / "pkg.exe_0");
    MergeAndWait(stream, list);
    EXPECT_EQ(ReadFile(dir / "pkg.exe"), "headtail");
    EXPECT_EQ(Inode(dir / "pkg.exe"), firstInode);
}

TEST_F(MergeTest, MissingFirstSegmentJoinsNothing) {
    AddSegments("pkg.exe", {"first", "second"});
    WriteFile(dir / "pkg.exe", "an older package");
    fs::remove(dir / "pkg.exe_0");
    const auto result = MergeAndWait(stream, list);
    EXPECT_FALSE(fs::exists(dir / "pkg.exe"));
    EXPECT_EQ(ReadFile(dir / "pkg.exe_1"), "second");
    EXPECT_TRUE(result.empty());
}

class PackageWriterTest : public testing::TestWithParam<bool> {};

// Both ways of copying give the same bytes: inside the kernel, and through the buffer.
TEST_P(PackageWriterTest, AppendsWholeSegmentsInOrder) {
    TempDir dir;
    const std::string big = PatternBytes(CFStream::kMergeBlock + 12345, 3);
    WriteFile(dir / "pkg", "start-");
    WriteFile(dir / "a", big);
    WriteFile(dir / "b", "");
    WriteFile(dir / "c", "end");
    {
        PackageWriter writer(Wide(dir / "pkg"), false, GetParam());
        ASSERT_TRUE(writer.IsOpen());
        for (const char* name : {"a", "b", "c"}) {
            EXPECT_EQ(writer.Append(Wide(dir / name)), PackageWriter::Outcome::Appended);
        }
        EXPECT_EQ(writer.Append(Wide(dir / "absent")), PackageWriter::Outcome::SegmentUnreadable);
    }
    EXPECT_TRUE(ReadFile(dir / "pkg") == "start-" + big + "end");
}

INSTANTIATE_TEST_SUITE_P(Copy, PackageWriterTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "InKernel" : "ThroughBuffer");
                         });

TEST_F(MergeTest, TwoPackagesAreBothJoinedAndReported) {
    AddSegments("product.exe", {"pro", "duct"});
    AddSegments("framework.exe", {"frame", "work"});

    const auto result = MergeAndWait(stream, list);

    EXPECT_EQ(ReadFile(dir / "framework.exe"), "framework");
    EXPECT_EQ(ReadFile(dir / "product.exe"), "product");
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result.begin()->first, Wide(dir / "framework.exe"));
}

TEST_F(MergeTest, EmptyListReportsAnEmptyMap) {
    EXPECT_TRUE(MergeAndWait(stream, list).empty());
}

TEST_F(MergeTest, MissingMiddleSegmentStopsAfterTheFirstAndLeavesTheRest) {
    AddSegments("a.exe", {"first", "second", "third"});
    AddSegments("b.exe", {"later", "package"});
    fs::remove(dir / "a.exe_1");

    const auto result = MergeAndWait(stream, list);

    EXPECT_FALSE(fs::exists(dir / "a.exe"));
    EXPECT_EQ(ReadFile(dir / "a.exe_0"), "first");
    EXPECT_EQ(ReadFile(dir / "a.exe_2"), "third");
    EXPECT_EQ(result.count(Wide(dir / "a.exe")), 0u);
    // The merge stopped: the later package is neither joined nor reported.
    EXPECT_FALSE(fs::exists(dir / "b.exe"));
    EXPECT_TRUE(fs::exists(dir / "b.exe_0"));
    EXPECT_EQ(result.count(Wide(dir / "b.exe")), 0u);
}

TEST_F(MergeTest, EmptySegmentAddsNothing) {
    AddSegments("pkg.exe", {"abc", "", "def"});
    MergeAndWait(stream, list);
    EXPECT_EQ(ReadFile(dir / "pkg.exe"), "abcdef");
}

TEST_F(MergeTest, PackageThatCannotBeOpenedEndsTheMergeWithItsSegmentsKept) {
    list.emplace(Wide(dir / "missing-folder" / "pkg.exe"), Wide(dir / "s_0"));
    list.emplace(Wide(dir / "missing-folder" / "pkg.exe"), Wide(dir / "s_1"));
    WriteFile(dir / "s_0", "x");
    WriteFile(dir / "s_1", "y");

    const auto result = MergeAndWait(stream, list);

    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(fs::exists(dir / "s_0"));
    EXPECT_TRUE(fs::exists(dir / "s_1"));
}

// A file-size limit makes every write past it fail (EFBIG), as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    void (*previousHandler)(int) = SIG_DFL;
};

TEST_P(PackageWriterTest, WriteErrorIsReported) {
    TempDir dir;
    WriteFile(dir / "pkg", "");
    WriteFile(dir / "a", PatternBytes(300000, 4));
    PackageWriter writer(Wide(dir / "pkg"), false, GetParam());
    ASSERT_TRUE(writer.IsOpen());
    const FileSizeLimit limit(150000);
    EXPECT_EQ(writer.Append(Wide(dir / "a")), PackageWriter::Outcome::WriteFailed);
}

TEST_F(MergeTest, WriteErrorLeavesThePackageOutAndKeepsEverySegment) {
    const std::vector<std::string> parts = {PatternBytes(100000, 1), PatternBytes(100000, 2),
                                            PatternBytes(100000, 3)};
    AddSegments("pkg.exe", parts);
    CFStream::MergeResult result;
    {
        const FileSizeLimit limit(150000);
        result = MergeAndWait(stream, list);
    }
    EXPECT_TRUE(result.empty()) << "a package cut short is not joined";
    EXPECT_FALSE(fs::exists(dir / "pkg.exe"));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE(ReadFile(dir / ("pkg.exe_" + std::to_string(i))) == parts[i])
            << "segment " << i << " is lost";
    }
}

TEST_F(MergeTest, ASecondMergeOnTheSameObjectRunsAfterTheFirst) {
    AddSegments("one.exe", {"1", "2"});
    MergeAndWait(stream, list);
    list.clear();
    AddSegments("two.exe", {"3", "4"});
    MergeAndWait(stream, list);
    EXPECT_EQ(ReadFile(dir / "one.exe"), "12");
    EXPECT_EQ(ReadFile(dir / "two.exe"), "34");
}

// After a killed run others may have put links or pipes where segment files were: a join
// never follows one, never blocks on one, and never turns one into the package.
TEST_F(MergeTest, SegmentNamesThatAreNotRegularFilesAreNeverJoined) {
    const struct {
        const char* name;
        int planted;  // index of the segment name that is not a regular file
        bool pipe;    // a named pipe, else a link to a file of the segment's length
    } cases[] = {
        {"first segment a link", 0, false},
        {"first segment a pipe", 0, true},
        {"later segment a link", 1, false},
        {"later segment a pipe", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const fs::path target = folder / "elsewhere.bin";
        WriteFile(target, std::string(1000, 't'));
        fs::last_write_time(target, fs::file_time_type::clock::now() - std::chrono::hours(50));
        const auto targetTime = fs::last_write_time(target);
        CFStream::MergeList caseList;
        std::vector<std::string> parts;
        for (int i = 0; i < 3; ++i) {
            const fs::path segment = folder / ("pkg.exe_" + std::to_string(i));
            parts.push_back(PatternBytes(1000, i + 1));
            if (i != c.planted) {
                WriteFile(segment, parts.back());
            } else if (c.pipe) {
                ASSERT_EQ(::mkfifo(segment.c_str(), 0600), 0);
            } else {
                fs::create_symlink(target, segment);
            }
            caseList.emplace(Wide(folder / "pkg.exe"), Wide(segment));
        }

        const auto result = MergeAndWait(stream, caseList);

        EXPECT_EQ(result.count(Wide(folder / "pkg.exe")), 0u);
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "pkg.exe")));
        const fs::path planted = folder / ("pkg.exe_" + std::to_string(c.planted));
        EXPECT_EQ(fs::symlink_status(planted).type(),
                  c.pipe ? fs::file_type::fifo : fs::file_type::symlink);
        EXPECT_EQ(ReadFile(target), std::string(1000, 't'));
        EXPECT_EQ(fs::last_write_time(target), targetTime);
        if (c.planted != 0) {
            EXPECT_TRUE(ReadFile(folder / "pkg.exe_0") == parts[0]) << "the first segment is kept";
        }
    }
}

}  // namespace
