#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <functional>

#include "app/SkinArchive.h"
#include "support/TestSupport.h"

using platform::TreeFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

std::vector<TreeFile> SmallSkin() {
    return {{"MainUI.xml", "<Window/>"},
            {"lang/ja/LC_MESSAGES/ja.mo", std::string("\xde\x12\x04\x95\0\0", 6)},
            {"Config.ini", "[Config]\r\n"},
            {"trust/publisher.pem", ""}};
}

// The compressed part and footer of a block, as Unpack takes them.
struct Split {
    std::string compressed;
    skin_archive::Footer footer;
};

Split SplitBlock(const std::string& block) {
    std::string why;
    const auto footer = skin_archive::ReadFooter(block, &why);
    EXPECT_TRUE(footer) << why;
    return {block.substr(0, block.size() - skin_archive::kFooterSize), *footer};
}

// A block whose payload is `payload` as given, with a footer that matches it.
std::string BlockOfPayload(const std::string& payload) {
    uLongf size = compressBound(static_cast<uLong>(payload.size()));
    std::string compressed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
              reinterpret_cast<const Bytef*>(payload.data()), static_cast<uLong>(payload.size()),
              9);
    compressed.resize(size);
    // Footer fields: sizes, then the digest of the payload.
    std::string block = compressed;
    for (std::uint64_t value : {static_cast<std::uint64_t>(size),
                                static_cast<std::uint64_t>(payload.size())}) {
        for (int i = 0; i < 8; ++i) {
            block.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
        }
    }
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(payload.data(), payload.size(), digest, &length, EVP_sha256(), nullptr);
    block.append(reinterpret_cast<const char*>(digest), 32);
    block += "VCXSKIN1";
    return block;
}

std::string Entry(const std::string& path, const std::string& bytes) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((path.size() >> (8 * i)) & 0xff));
    }
    out += path;
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<char>((bytes.size() >> (8 * i)) & 0xff));
    }
    return out + bytes;
}

}  // namespace

TEST(SkinArchive, FilesComeBackInPathOrderWithTheirBytes) {
    const std::string block = skin_archive::Pack(SmallSkin());
    const Split split = SplitBlock(block);
    std::string why;
    const auto files = skin_archive::Unpack(split.compressed, split.footer, &why);
    ASSERT_TRUE(files) << why;
    std::vector<std::string> paths;
    for (const TreeFile& file : *files) {
        paths.push_back(file.path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"Config.ini", "MainUI.xml",
                                               "lang/ja/LC_MESSAGES/ja.mo",
                                               "trust/publisher.pem"}));
    EXPECT_EQ((*files)[2].bytes, std::string("\xde\x12\x04\x95\0\0", 6));
    EXPECT_EQ((*files)[3].bytes, "");
}

TEST(SkinArchive, TheSameFilesInAnyOrderGiveTheSameBlock) {
    std::vector<TreeFile> reversed = SmallSkin();
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(skin_archive::Pack(SmallSkin()), skin_archive::Pack(reversed));
    std::vector<TreeFile> changed = SmallSkin();
    changed[0].bytes += " ";
    EXPECT_NE(SplitBlock(skin_archive::Pack(changed)).footer.payloadSha256,
              SplitBlock(skin_archive::Pack(SmallSkin())).footer.payloadSha256);
}

TEST(SkinArchive, AFileWithoutTheTagCarriesNoSkinAndSaysNothingIsWrong) {
    for (const std::string& tail : {std::string(), std::string("short"),
                                   std::string(200, '\x7f') + "VCXSKIN2"}) {
        std::string why = "stale";
        EXPECT_FALSE(skin_archive::ReadFooter(tail, &why));
        EXPECT_EQ(why, "");
    }
}

// Damage a block can carry, whether by a broken download or on purpose: each is refused
// with a cause, and nothing past the buffers is read (this runs under AddressSanitizer).
struct DamageCase {
    const char* what;
    std::function<void(std::string& compressed, skin_archive::Footer& footer)> damage;
};

class SkinArchiveDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(SkinArchiveDamage, IsRefusedWithACause) {
    const Split split = SplitBlock(skin_archive::Pack(SmallSkin()));
    std::string compressed = split.compressed;
    skin_archive::Footer footer = split.footer;
    GetParam().damage(compressed, footer);
    std::string why;
    EXPECT_FALSE(skin_archive::Unpack(compressed, footer, &why));
    EXPECT_NE(why, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkinArchiveDamage,
    ::testing::Values(
        DamageCase{"a flipped byte in the stream",
                   [](std::string& c, skin_archive::Footer&) { c[c.size() / 2] ^= 0x20; }},
        DamageCase{"a stream cut short",
                   [](std::string& c, skin_archive::Footer& f) {
                       c.resize(c.size() - 3);
                       f.compressedSize = c.size();
                   }},
        DamageCase{"a payload size one short of the stream's",
                   [](std::string&, skin_archive::Footer& f) { --f.payloadSize; }},
        DamageCase{"a payload size one past the stream's",
                   [](std::string&, skin_archive::Footer& f) { ++f.payloadSize; }},
        DamageCase{"a payload size past the limit",
                   [](std::string&, skin_archive::Footer& f) {
                       f.payloadSize = skin_archive::kMaxPayloadSize + 1;
                   }},
        DamageCase{"another digest",
                   [](std::string&, skin_archive::Footer& f) { f.payloadSha256[0] ^= 1; }}),
    testing_support::NameFromWhat{});

// Payloads that inflate and match their digest but whose entries lie: a publisher's file
// is outside input like any other.
struct PayloadCase {
    const char* what;
    std::string payload;
};

class SkinArchivePayload : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(SkinArchivePayload, IsRefusedWithACause) {
    const Split split = SplitBlock(BlockOfPayload(GetParam().payload));
    std::string why;
    EXPECT_FALSE(skin_archive::Unpack(split.compressed, split.footer, &why));
    EXPECT_NE(why, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkinArchivePayload,
    ::testing::Values(
        PayloadCase{"a path that climbs out of the skin folder", Entry("../evil", "x")},
        PayloadCase{"a path in a climbing folder", Entry("lang/../../evil", "x")},
        PayloadCase{"an absolute path", Entry("/etc/evil", "x")},
        PayloadCase{"an empty path", Entry("", "x")},
        PayloadCase{"a path with a zero byte", Entry(std::string("a\0b", 3), "x")},
        PayloadCase{"a content length past the end",
                    Entry("a", "xyz").substr(0, Entry("a", "xyz").size() - 1)},
        PayloadCase{"a path length past the end", std::string("\xff\xff\0\0a", 5)},
        PayloadCase{"three stray bytes after an entry", Entry("a", "x") + "abc"}),
    testing_support::NameFromWhat{});

TEST(SkinArchive, AnExecutableCarriesItsSkinAtTheEnd) {
    TempDir dir;
    const std::string block = skin_archive::Pack(SmallSkin());
    WriteFile(dir / "program", std::string(4096, '\x90') + block);
    WriteFile(dir / "plain", std::string(4096, '\x90'));
    std::string why;
    const auto footer = skin_archive::FindInExecutable((dir / "program").string(), &why);
    ASSERT_TRUE(footer) << why;
    const auto files =
        skin_archive::LoadFromExecutable((dir / "program").string(), *footer, &why);
    ASSERT_TRUE(files) << why;
    EXPECT_EQ(files->size(), 4u);
    EXPECT_FALSE(skin_archive::FindInExecutable((dir / "plain").string(), &why));
    EXPECT_EQ(why, "");
    // A footer naming more compressed bytes than the file holds before it.
    std::string damaged = block;
    damaged[damaged.size() - skin_archive::kFooterSize + 2] = '\x7f';
    WriteFile(dir / "damaged", damaged);
    EXPECT_FALSE(skin_archive::FindInExecutable((dir / "damaged").string(), &why));
    EXPECT_NE(why, "");
}
