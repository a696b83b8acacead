#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/FileHelpers.h"
#include "app/PathHelpers.h"
#include "app/TextConversion.h"
#include "support/TestSupport.h"

using testing_support::TempDir;

TEST(TextConversion, RoundTripsNonAsciiText) {
    for (const std::wstring text : {L"", L"plain", L"café", L"日本語", L"emoji 🎬"}) {
        EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
        EXPECT_EQ(FromAnsi(ToAnsi(text)), text);
    }
    EXPECT_EQ(ToUtf8(L"é"), "\xC3\xA9");
    EXPECT_EQ(ToUtf8(L"日本"), "\xE6\x97\xA5\xE6\x9C\xAC");
}

TEST(TextConversion, InvalidInputGivesAnEmptyTextAndAMessage) {
    const struct {
        const char* name;
        std::string utf8;
    } cases[] = {
        {"lone continuation byte", "a\x80z"},
        {"truncated sequence", "ab\xE6\x97"},
        {"overlong encoding", "\xC0\xAF"},
        {"surrogate", "\xED\xA0\x80"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(FromUtf8(c.utf8), L"") << c.name;
        EXPECT_FALSE(testing::internal::GetCapturedStderr().empty()) << c.name;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(ToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "");
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    // The code-page conversion drops what it cannot convert instead.
    EXPECT_EQ(FromAnsi("a\x80z"), L"az");
}

TEST(PathHelpers, NamesOfPathsAndAddresses) {
    const struct {
        std::wstring input;
        std::wstring fileOfPath;
        std::wstring fileOfUrl;
        std::wstring parent;
    } cases[] = {
        {L"/home/u/Downloads/setup.exe", L"setup.exe", L"setup.exe", L"/home/u/Downloads"},
        {L"https://h.example/dl/setup.exe?x=1&y=2", L"setup.exe", L"setup.exe",
         L"https://h.example/dl"},
        {L"https://h.example/dl/setup.exe&tok", L"setup.exe", L"setup.exe",
         L"https://h.example/dl"},
        {L"/setup.exe", L"setup.exe", L"setup.exe", L""},
        {L"/home/u/", L"", L"", L"/home/u"},
        {L"noseparator", L"noseparator", L"noseparator", L""},
        {L"/a\\b/c\\d.exe", L"c\\d.exe", L"c\\d.exe", L"/a\\b"},
        {L"/日本/ファイル.exe", L"ファイル.exe", L"ファイル.exe", L"/日本"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNameOfPath(c.input), c.fileOfPath) << ToUtf8(c.input);
        EXPECT_EQ(FileNameOfUrl(c.input), c.fileOfUrl) << ToUtf8(c.input);
        EXPECT_EQ(FileNameOfUrl(ToUtf8(c.input)), ToUtf8(c.fileOfUrl)) << ToUtf8(c.input);
        EXPECT_EQ(ParentFolder(c.input), c.parent) << ToUtf8(c.input);
    }
}

TEST(PathHelpers, LastComponentAndTrailingSeparators) {
    EXPECT_TRUE(LastComponentEquals(L"/opt/Corvexa", L"Corvexa"));
    EXPECT_FALSE(LastComponentEquals(L"/opt/Corvexa/", L"Corvexa"));
    EXPECT_FALSE(LastComponentEquals(L"/opt/corvexa", L"Corvexa"));
    EXPECT_FALSE(LastComponentEquals(L"Corvexa", L"Corvexa"));

    EXPECT_EQ(TrimTrailingSeparators(L"/opt/Corvexa//"), L"/opt/Corvexa");
    EXPECT_EQ(TrimTrailingSeparators(L"/opt/Corvexa"), L"/opt/Corvexa");
    EXPECT_EQ(TrimTrailingSeparators(L"/opt/a\\\\", L'\\'), L"/opt/a");
}

TEST(FileHelpers, CreateDirectories) {
    TempDir dir;
    const std::wstring base = FromUtf8(dir.Path().string());
    EXPECT_FALSE(CreateDirectories(L"/"));
    EXPECT_FALSE(CreateDirectories(L""));
    EXPECT_TRUE(CreateDirectories(base + L"/one/two"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "one" / "two"));
    EXPECT_TRUE(CreateDirectories(base + L"/日本/é/"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "日本" / "é"));
    const auto before = std::filesystem::last_write_time(dir / "one");
    EXPECT_TRUE(CreateDirectories(base + L"/one"));
    EXPECT_EQ(std::filesystem::last_write_time(dir / "one"), before);
    testing_support::WriteFile(dir / "file", "x");
    EXPECT_FALSE(CreateDirectories(base + L"/file/below"));
}

TEST(FileHelpers, ExistenceTimesAndCompleteness) {
    TempDir dir;
    const std::wstring file = FromUtf8((dir / "pkg.exe").string());
    const std::wstring folder = FromUtf8(dir.Path().string());
    EXPECT_FALSE(PathExists(file));
    EXPECT_FALSE(IsFile(file));
    EXPECT_EQ(GetFileTime(file), 0);
    EXPECT_FALSE(SetFileTime(file, 5));
    EXPECT_FALSE(RemoveFile(file));

    testing_support::WriteFile(dir / "pkg.exe", std::string(1000, 'x'));
    EXPECT_TRUE(IsFile(file));
    EXPECT_TRUE(PathExists(folder));
    EXPECT_FALSE(IsFile(folder));
    EXPECT_EQ(GetFileTime(folder), 0);
    EXPECT_FALSE(SetFileTime(folder, 5));

    ASSERT_TRUE(SetFileTime(file, 1700000000));
    EXPECT_EQ(GetFileTime(file), 1700000000);
    EXPECT_TRUE(IsCompleteFile(file, 1000, 1700000000));
    EXPECT_FALSE(IsCompleteFile(file, 999, 1700000000));
    EXPECT_FALSE(IsCompleteFile(file, 1000, 1700000001));
    EXPECT_FALSE(IsCompleteFile(folder, 0, 0));
    EXPECT_TRUE(RemoveFile(file));
    EXPECT_FALSE(PathExists(file));
}
