#include <gtest/gtest.h>

#include <filesystem>

#include "app/SkinArchive.h"
#include "program/SkinLocation.h"
#include "support/TestSupport.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace fs = std::filesystem;

namespace {

// A program file carrying a small skin, in a folder of its own, and a runtime folder.
class SkinLocationFixture : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "app");
        fs::create_directories(dir / "runtime");
        block = skin_archive::Pack({{"Config.ini", "[Config]\r\nconfig_host=embedded\r\n"},
                                    {"lang/ja/LC_MESSAGES/ja.mo", "catalog"}});
        WriteFile(dir / "app/vcx-online-installer", std::string(1000, '\x7f') + block);
    }
    std::string Program() const { return (dir / "app/vcx-online-installer").string(); }
    std::string Runtime() const { return (dir / "runtime").string() + "/"; }

    TempDir dir;
    std::string block;
};

}  // namespace

TEST_F(SkinLocationFixture, AFolderBesideTheProgramWins) {
    fs::create_directories(dir / "app/skin_anima");
    const SkinLocation skin = LocateSkin(Program(), Runtime());
    EXPECT_EQ(skin.folder, (dir / "app/skin_anima").string() + "/");
    EXPECT_EQ(skin.error, "");
    EXPECT_TRUE(fs::is_empty(dir / "runtime"));
}

TEST_F(SkinLocationFixture, TheEmbeddedSkinIsUnpackedOnceAndThenReused) {
    const SkinLocation first = LocateSkin(Program(), Runtime());
    ASSERT_EQ(first.error, "");
    EXPECT_EQ(first.folder.rfind(Runtime() + "skin-", 0), 0u) << first.folder;
    EXPECT_EQ(ReadFile(first.folder + "lang/ja/LC_MESSAGES/ja.mo"), "catalog");
    EXPECT_NE(first.how.find("unpacked to"), std::string::npos);

    const SkinLocation second = LocateSkin(Program(), Runtime());
    EXPECT_EQ(second.folder, first.folder);
    EXPECT_NE(second.how.find("unpacked earlier"), std::string::npos) << second.how;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "runtime"), fs::directory_iterator()), 1);
}

TEST_F(SkinLocationFixture, AnotherSkinGetsAFolderOfItsOwn) {
    const SkinLocation first = LocateSkin(Program(), Runtime());
    WriteFile(dir / "app/vcx-online-installer",
              std::string(1000, '\x7f') + skin_archive::Pack({{"Config.ini", "other"}}));
    const SkinLocation second = LocateSkin(Program(), Runtime());
    ASSERT_EQ(second.error, "");
    EXPECT_NE(second.folder, first.folder);
    EXPECT_EQ(ReadFile(second.folder + "Config.ini"), "other");
}

TEST_F(SkinLocationFixture, WhatCannotBeUsedIsNamed) {
    // No runtime folder to unpack into.
    EXPECT_NE(LocateSkin(Program(), "").error, "");
    // A damaged stream: found, but refused, and nothing is left in the runtime folder.
    std::string damaged = std::string(1000, '\x7f') + block;
    damaged[1000 + 10] ^= 0x55;
    WriteFile(dir / "app/vcx-online-installer", damaged);
    const SkinLocation broken = LocateSkin(Program(), Runtime());
    EXPECT_NE(broken.error, "");
    EXPECT_TRUE(fs::is_empty(dir / "runtime"));
    // No skin at all: the folder beside the program is still named, with the cause.
    WriteFile(dir / "app/vcx-online-installer", std::string(1000, '\x7f'));
    const SkinLocation none = LocateSkin(Program(), Runtime());
    EXPECT_EQ(none.folder, (dir / "app/skin_anima").string() + "/");
    EXPECT_NE(none.error.find("no skin_anima folder"), std::string::npos) << none.error;
}
