#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "app/MessageCatalog.h"
#include "support/TestSupport.h"

namespace {

// A catalog as msgfmt lays it out: header, the two string tables, then the texts.
std::string BuildCatalog(const std::vector<std::pair<std::string, std::string>>& entries,
                         bool bigEndian = false) {
    auto word = [bigEndian](std::string& out, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
            out.push_back(static_cast<char>((value >> shift) & 0xff));
        }
    };
    const auto count = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t originals = 28;
    const std::uint32_t translations = originals + 8 * count;
    std::uint32_t textAt = translations + 8 * count;
    std::string header;
    word(header, 0x950412de);
    word(header, 0);
    word(header, count);
    word(header, originals);
    word(header, translations);
    word(header, 0);
    word(header, textAt);
    std::string originalTable, translationTable, texts;
    for (const auto& [original, translation] : entries) {
        word(originalTable, static_cast<std::uint32_t>(original.size()));
        word(originalTable, textAt + static_cast<std::uint32_t>(texts.size()));
        texts += original + '\0';
    }
    for (const auto& [original, translation] : entries) {
        word(translationTable, static_cast<std::uint32_t>(translation.size()));
        word(translationTable, textAt + static_cast<std::uint32_t>(texts.size()));
        texts += translation + '\0';
    }
    return header + originalTable + translationTable + texts;
}

const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Install Now", "Jetzt installieren"},
    {std::string("file\0files", 10), std::string("Datei\0Dateien", 13)},
    {"ctx\x04Open", "Öffnen"},
    {"Untranslated", ""},
};

void WritePut(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

}  // namespace

TEST(MessageCatalog, FindsSingularFormsInEitherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        const auto catalog = MessageCatalog::Parse(BuildCatalog(kEntries, bigEndian));
        ASSERT_TRUE(catalog);
        ASSERT_NE(catalog->Find("Install Now"), nullptr);
        EXPECT_EQ(*catalog->Find("Install Now"), "Jetzt installieren");
        // A plural entry answers its singular with the singular translation.
        ASSERT_NE(catalog->Find("file"), nullptr);
        EXPECT_EQ(*catalog->Find("file"), "Datei");
        // The header, an entry with a context and an empty translation answer nothing.
        EXPECT_EQ(catalog->Find(""), nullptr);
        EXPECT_EQ(catalog->Find("Open"), nullptr);
        EXPECT_EQ(catalog->Find("Untranslated"), nullptr);
        EXPECT_EQ(catalog->Find("install now"), nullptr);
    }
}

// Damaged catalogs are refused whole (this runs under AddressSanitizer: nothing past the
// buffer is read, and no count makes it reserve what the file cannot hold).
struct DamageCase {
    const char* what;
    std::function<void(std::string&)> damage;
};

class MessageCatalogDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(MessageCatalogDamage, IsRefused) {
    std::string bytes = BuildCatalog(kEntries);
    GetParam().damage(bytes);
    EXPECT_FALSE(MessageCatalog::Parse(bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MessageCatalogDamage,
    ::testing::Values(
        DamageCase{"another magic number", [](std::string& b) { b[0] = 'x'; }},
        DamageCase{"a header cut short", [](std::string& b) { b.resize(27); }},
        DamageCase{"a major revision it does not know",
                   [](std::string& b) { WritePut(b, 4, 0x00010000); }},
        DamageCase{"a count past what the file holds",
                   [](std::string& b) { WritePut(b, 8, 0x7fffffff); }},
        DamageCase{"a table past the end", [](std::string& b) { WritePut(b, 12, 0xfffffff0); }},
        DamageCase{"a text offset past the end",
                   [](std::string& b) { WritePut(b, 28 + 8 + 4, 0xffffffff); }},
        DamageCase{"a text length one past the end",
                   [](std::string& b) {
                       const std::size_t last = 28 + 8 * kEntries.size() + 8 * 4;
                       const std::uint32_t offset = static_cast<unsigned char>(b[last + 4]) |
                                                    static_cast<unsigned char>(b[last + 5]) << 8;
                       WritePut(b, last, static_cast<std::uint32_t>(b.size()) - offset + 1);
                   }},
        DamageCase{"the texts cut off", [](std::string& b) { b.resize(b.size() - 5); }}),
    testing_support::NameFromWhat{});

TEST(MessageCatalog, ATextEndingExactlyAtTheFileEndIsRead) {
    std::string bytes = BuildCatalog({{"a", "b"}});
    bytes.pop_back();  // the last text's terminating zero is not part of its length
    const auto catalog = MessageCatalog::Parse(bytes);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(*catalog->Find("a"), "b");
}
