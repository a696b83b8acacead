#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/FileHelpers.h"
#include "app/InstallPublic.h"
#include "app/TextConversion.h"
#include "download/ResumeJournal.h"
#include "support/TestSupport.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

ResumeJournal Sample() {
    return {"https://127.0.0.1:8443/dl/setup.exe?x=1",
            250,
            1765000000,
            "\"5f3e-1a2b\"",
            {{0, 100}, {100, 100}, {200, 50}}};
}

}  // namespace

TEST(ResumeJournal, ReadsBackWhatItWrites) {
    for (ResumeJournal journal : {Sample(), ResumeJournal{"https://h/p", 7, 0, "", {{0, 7}}}}) {
        EXPECT_EQ(ParseResumeJournal(FormatResumeJournal(journal)), journal);
    }
}

TEST(ResumeJournal, RefusesWhatItWouldNotWrite) {
    const std::string good = FormatResumeJournal(Sample());
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"other version", replaced("vcx-resume 1", "vcx-resume 2")},
        {"cut short", good.substr(0, good.size() - 3)},
        {"no line break at the end", good.substr(0, good.size() - 1)},
        {"missing etag line", replaced("etag \"5f3e-1a2b\"\n", "")},
        {"repeated size", good + "size 250\n"},
        {"unknown key", good + "colour blue\n"},
        {"negative time", replaced("modified 1765000000", "modified -5")},
        {"size beyond 32 bits", replaced("size 250", "size 4294967296")},
        {"size not a number", replaced("size 250", "size 2x0")},
        {"segments leave a gap", replaced("segment 100 100", "segment 101 99")},
        {"segments overlap", replaced("segment 200 50", "segment 150 100")},
        {"segments short of the size", replaced("segment 200 50\n", "")},
        {"empty segment", good + "segment 250 0\n"},
        {"carriage return", replaced("size 250", "size 250\r")},
        {"nul in a value", replaced("etag \"5f3e", std::string("etag \"5f\0e", 10))},
        {"no segments", "vcx-resume 1\nurl u\nsize 0\nmodified 1\netag \n"},
        {"binary noise", std::string("\xff\xfe\x00\x01\n\n\n", 7)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ParseResumeJournal(c.text)) << c.name;
    }
}

// A package's folder with the segment files of an earlier run and its journal.
class PrepareResumeTest : public testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir_ / "setup.exe.resume", FormatResumeJournal(Sample()));
        for (int i = 0; i < 3; ++i) {
            WriteFile(Segment(i), std::string(40, 'a' + i));
        }
    }
    std::filesystem::path Segment(int index) const {
        return dir_ / ("setup.exe_" + std::to_string(index));
    }
    bool SegmentsKept() const {
        return std::filesystem::exists(Segment(0)) && std::filesystem::exists(Segment(1)) &&
               std::filesystem::exists(Segment(2));
    }
    bool SegmentsGone() const {
        return !std::filesystem::exists(Segment(0)) && !std::filesystem::exists(Segment(1)) &&
               !std::filesystem::exists(Segment(2));
    }
    std::wstring Target() const { return FromUtf8((dir_ / "setup.exe").string()); }

    TempDir dir_;
};

TEST_F(PrepareResumeTest, ContinuesOnlyTheVeryFileTheEarlierRunWasFetching) {
    const auto changed = [](auto change) {
        ResumeJournal journal = Sample();
        change(journal);
        return journal;
    };
    const struct {
        const char* name;
        ResumeJournal current;
        bool resumed;
    } cases[] = {
        {"same file", Sample(), true},
        {"other address", changed([](auto& j) { j.url += "&y=2"; }), false},
        {"other size", changed([](auto& j) { j.size = 260, j.segments.back().length = 60; }),
         false},
        {"other time", changed([](auto& j) { j.modified += 1; }), false},
        {"other ETag", changed([](auto& j) { j.etag = "\"5f3e-1a2c\""; }), false},
        {"ETag no longer sent", changed([](auto& j) { j.etag.clear(); }), false},
        {"other plan", changed([](auto& j) {
             j.segments = {{0, 125}, {125, 125}};
         }),
         false},
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_EQ(PrepareResume(Target(), c.current), c.resumed) << c.name;
        EXPECT_EQ(c.resumed ? SegmentsKept() : SegmentsGone(), true) << c.name;
        // The journal now describes this run.
        EXPECT_EQ(ParseResumeJournal(ReadFile(dir_ / "setup.exe.resume")), c.current) << c.name;
    }
}

TEST_F(PrepareResumeTest, WithoutAVersionMarkTheFilesAreNotTrusted) {
    ResumeJournal bare = Sample();
    bare.modified = 0;
    bare.etag.clear();
    WriteFile(dir_ / "setup.exe.resume", FormatResumeJournal(bare));
    EXPECT_FALSE(PrepareResume(Target(), bare));
    EXPECT_TRUE(SegmentsGone());
}

TEST_F(PrepareResumeTest, ASegmentFileLongerThanItsSegmentDiscardsThemAll) {
    WriteFile(Segment(2), std::string(51, 'c'));
    EXPECT_FALSE(PrepareResume(Target(), Sample()));
    EXPECT_TRUE(SegmentsGone());
}

// After a killed run a segment name may have become a link to a file of the right length
// (or a pipe): it is never taken for downloaded bytes, never followed, never waited on.
TEST_F(PrepareResumeTest, ASegmentNameThatIsNotARegularFileDiscardsThemAll) {
    namespace fs = std::filesystem;
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "pipe" : "link");
        SetUp();
        const fs::path target = dir_ / "elsewhere.bin";
        WriteFile(target, std::string(40, 'b'));
        fs::remove(Segment(1));
        if (pipe) {
            ASSERT_EQ(::mkfifo(Segment(1).c_str(), 0600), 0);
        } else {
            fs::create_symlink(target, Segment(1));
        }
        EXPECT_FALSE(PrepareResume(Target(), Sample()));
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(Segment(i)))) << i;
        }
        EXPECT_EQ(ReadFile(target), std::string(40, 'b'));
    }
}

TEST_F(PrepareResumeTest, AJournalNameThatIsAPipeIsNeverWaitedOn) {
    std::filesystem::remove(dir_ / "setup.exe.resume");
    ASSERT_EQ(::mkfifo((dir_ / "setup.exe.resume").c_str(), 0600), 0);
    EXPECT_FALSE(PrepareResume(Target(), Sample()));
    EXPECT_EQ(ParseResumeJournal(ReadFile(dir_ / "setup.exe.resume")), Sample());
}

TEST_F(PrepareResumeTest, AJournalThatDoesNotParseDiscardsItAndKeepsNothing) {
    WriteFile(dir_ / "setup.exe.resume", "vcx-resume 1\nurl https://h/p\n");
    EXPECT_FALSE(PrepareResume(Target(), Sample()));
    EXPECT_EQ(ParseResumeJournal(ReadFile(dir_ / "setup.exe.resume")), Sample());
}

TEST_F(PrepareResumeTest, NoJournalMeansNothingToContinue) {
    std::filesystem::remove(dir_ / "setup.exe.resume");
    EXPECT_FALSE(PrepareResume(Target(), Sample()));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "setup.exe.resume"));
}

TEST_F(PrepareResumeTest, DiscardRemovesTheJournalAndItsSegments) {
    DiscardResume(Target());
    EXPECT_TRUE(SegmentsGone());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "setup.exe.resume"));
}

// The package file is stamped and recognised by its own name, never through a link or a
// pipe put in its place: the link's target keeps its time, a pipe never blocks.
TEST(PackageFileName, IsNeverFollowedWhenStampedOrRecognised) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::int64_t remoteTime = 1700000000;
    const fs::path target = dir / "elsewhere.bin";
    WriteFile(target, std::string(40, 'x'));
    const auto targetTime = fs::last_write_time(target);
    const std::wstring package = FromUtf8((dir / "pkg.exe").string());

    fs::create_symlink(target, dir / "pkg.exe");
    EXPECT_FALSE(StampRemoteTime(package, remoteTime));
    EXPECT_EQ(fs::last_write_time(target), targetTime);
    EXPECT_FALSE(IsCompleteFile(package, 40, GetFileTime(package)))
        << "a link to a file of the right size and time is no package";

    fs::remove(dir / "pkg.exe");
    ASSERT_EQ(::mkfifo((dir / "pkg.exe").c_str(), 0600), 0);
    EXPECT_FALSE(StampRemoteTime(package, remoteTime));

    fs::remove(dir / "pkg.exe");
    WriteFile(dir / "pkg.exe", std::string(40, 'p'));
    EXPECT_TRUE(StampRemoteTime(package, remoteTime));
    EXPECT_TRUE(IsCompleteFile(package, 40, remoteTime));
}
