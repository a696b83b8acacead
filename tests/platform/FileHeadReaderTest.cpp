#include <gtest/gtest.h>

#include <string>

#include "platform/FileHeadReader.h"
#include "support/TestSupport.h"

namespace {

using platform::FileHeadReader;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(ReadHeadTest, ReadsTheFirst128BytesUpToANul) {
    TempDir dir;
    std::string bytes(300, ' ');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>('a' + i % 26);
    }
    WriteFile(dir / "long.txt", bytes);
    WriteFile(dir / "nul.txt", std::string("\0"
                                           "42",
                                           3));
    WriteFile(dir / "progress.txt", "42.5\n");
    FileHeadReader reader;
    std::string text = "unchanged";

    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.ReadHead(text), 0u);
    EXPECT_EQ(text, "unchanged");
    EXPECT_FALSE(reader.OpenRead((dir / "absent.txt").string()));

    ASSERT_TRUE(reader.OpenRead((dir / "long.txt").string()));
    EXPECT_EQ(reader.ReadHead(text), 128u);
    EXPECT_EQ(text, bytes.substr(0, 128));
    EXPECT_EQ(reader.ReadHead(text), 128u);  // from the start again

    ASSERT_TRUE(reader.OpenRead((dir / "nul.txt").string()));
    EXPECT_EQ(reader.ReadHead(text), 3u);
    EXPECT_EQ(text, "");

    ASSERT_TRUE(reader.OpenRead((dir / "progress.txt").string()));
    EXPECT_EQ(reader.ReadHead(text), 5u);
    EXPECT_EQ(text, "42.5\n");
    reader.CloseFile();
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.ReadHead(text), 0u);
}

// Whatever an installer (or someone else) left in the file, the head stays within its
// 128 bytes and ends at the first NUL.
TEST(ReadHeadTest, HostileContentsStayWithinTheHead) {
    const struct {
        const char* name;
        std::string bytes;
        std::size_t count;
        std::string text;
    } cases[] = {
        {"empty", "", 0, ""},
        {"127 bytes", std::string(127, '7'), 127, std::string(127, '7')},
        {"exactly 128 bytes", std::string(128, '8'), 128, std::string(128, '8')},
        {"129 bytes", std::string(128, '9') + "X", 128, std::string(128, '9')},
        {"NUL as the last byte of the head", std::string(127, 'n') + '\0' + "after", 128,
         std::string(127, 'n')},
        {"NUL just past the head", std::string(128, 'p') + '\0', 128, std::string(128, 'p')},
        {"bytes that are not text", std::string("\xff\xfe\x80\r\n\x1b[2J", 9), 9,
         std::string("\xff\xfe\x80\r\n\x1b[2J", 9)},
    };
    TempDir dir;
    FileHeadReader reader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "progress.txt", c.bytes);
        ASSERT_TRUE(reader.OpenRead((dir / "progress.txt").string()));
        std::string text = "before";
        EXPECT_EQ(reader.ReadHead(text), c.count);
        EXPECT_EQ(text, c.text);
        reader.CloseFile();
    }
}

TEST(ReadHeadTest, AFolderInPlaceOfTheFileReadsNothing) {
    TempDir dir;
    FileHeadReader reader;
    std::string text;
    reader.OpenRead(dir.Path().string());
    EXPECT_EQ(reader.ReadHead(text), 0u);
    EXPECT_EQ(text, "");
}

}  // namespace
