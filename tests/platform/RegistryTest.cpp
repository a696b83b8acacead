#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/Registry.h"
#include "support/TestSupport.h"

using platform::RegistryHive;
using platform::RegistryKey;
using platform::RegistryStatus;
using platform::RegistryValue;
using platform::RegistryView;
using testing_support::IsolatedMachine;

TEST(Registry, The32BitViewOfSoftwareIsTheWow6432NodeOfThe64BitView) {
    IsolatedMachine machine;
    auto key = RegistryKey::Create(RegistryHive::LocalMachine, "SOFTWARE\\Vendor\\X",
                                   RegistryView::Bits32);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->Set("Name", RegistryValue::String("value")));

    RegistryValue value;
    auto wow = RegistryKey::Open(RegistryHive::LocalMachine, "SOFTWARE\\WOW6432Node\\Vendor\\X",
                                 RegistryView::Bits64);
    ASSERT_TRUE(wow);
    ASSERT_EQ(wow->Query("Name", value), RegistryStatus::Ok);
    EXPECT_EQ(value.text, "value");
    EXPECT_FALSE(
        RegistryKey::Open(RegistryHive::LocalMachine, "SOFTWARE\\Vendor\\X", RegistryView::Bits64));
    // The default view is the 32-bit one, and HKCU is not redirected.
    EXPECT_TRUE(RegistryKey::Open(RegistryHive::LocalMachine, "software\\vendor\\x"));
    EXPECT_TRUE(
        RegistryKey::Create(RegistryHive::CurrentUser, "Software\\Y", RegistryView::Bits32));
    EXPECT_TRUE(RegistryKey::Open(RegistryHive::CurrentUser, "Software\\Y", RegistryView::Bits64));
}

TEST(Registry, NamesIgnoreCaseAndValuesKeepTheirType) {
    IsolatedMachine machine;
    auto key = RegistryKey::Create(RegistryHive::LocalMachine, "SOFTWARE\\A\\B");
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->Set("Release", RegistryValue::Dword(379893)));
    EXPECT_TRUE(key->Set("RELEASE", RegistryValue::Dword(379894)));  // same value
    EXPECT_TRUE(key->Set("Path", RegistryValue::String("/opt/日本 x\n\\y")));
    EXPECT_TRUE(key->Set("/etc/passwd", RegistryValue::Dword(1)));  // names are data, not paths

    auto again = RegistryKey::Open(RegistryHive::LocalMachine, "software\\a\\B");
    ASSERT_TRUE(again);
    RegistryValue value;
    ASSERT_EQ(again->Query("release", value), RegistryStatus::Ok);
    EXPECT_EQ(value.type, platform::kRegDword);
    EXPECT_EQ(value.dword, 379894u);
    ASSERT_EQ(again->Query("path", value), RegistryStatus::Ok);
    EXPECT_EQ(value.type, platform::kRegSz);
    EXPECT_EQ(value.text, "/opt/日本 x\n\\y");
    EXPECT_EQ(again->Query("missing", value), RegistryStatus::ValueNotFound);
    EXPECT_TRUE(again->Delete("PATH"));
    EXPECT_FALSE(again->Delete("PATH"));
    EXPECT_EQ(again->Query("Path", value), RegistryStatus::ValueNotFound);
    EXPECT_FALSE(std::filesystem::exists("/etc/passwd.tmp"));
}

TEST(Registry, KeyNamesCannotClimbOutOfTheStore) {
    IsolatedMachine machine;
    auto key = RegistryKey::Create(RegistryHive::CurrentUser, "..\\..\\..\\escape\\.\\x/y");
    ASSERT_TRUE(key);
    const auto root = std::filesystem::weakly_canonical(machine.RegistryRoot());
    const auto folder = std::filesystem::weakly_canonical(key->Folder());
    EXPECT_EQ(folder.string().rfind(root.string(), 0), 0u) << folder;
    EXPECT_FALSE(std::filesystem::exists(machine.Root() / "escape"));
}

// A "/" or a dot name inside a part is part of that one key name: the key stays one folder
// directly under its hive, and "a/b" is never the key "a\b".
TEST(Registry, SlashesAndDotsInAPartNameOneKey) {
    IsolatedMachine machine;
    const auto hive = machine.RegistryRoot() / "hkcu";
    for (const char* part : {"a/b", "..", ".", "/", "../..", "a/../../b"}) {
        SCOPED_TRACE(part);
        auto key = RegistryKey::Create(RegistryHive::CurrentUser, std::string(part) + "\\leaf");
        ASSERT_TRUE(key);
        const auto folder = key->Folder().lexically_normal();
        EXPECT_EQ(folder.filename(), "leaf");
        EXPECT_EQ(folder.parent_path().parent_path(), hive.lexically_normal()) << folder;
    }

    auto slashed = RegistryKey::Create(RegistryHive::CurrentUser, "a/b");
    ASSERT_TRUE(slashed);
    ASSERT_TRUE(slashed->Set("v", RegistryValue::Dword(1)));
    auto nested = RegistryKey::Create(RegistryHive::CurrentUser, "a\\b");
    ASSERT_TRUE(nested);
    RegistryValue value;
    EXPECT_EQ(nested->Query("v", value), RegistryStatus::ValueNotFound);
    EXPECT_NE(nested->Folder().lexically_normal(), slashed->Folder().lexically_normal());
}

TEST(Registry, AReaderNeverSeesAHalfWrittenValueWhileAnotherProcessRewritesIt) {
    IsolatedMachine machine;
    const char* keyPath = "SOFTWARE\\Race";
    auto key = RegistryKey::Create(RegistryHive::LocalMachine, keyPath);
    ASSERT_TRUE(key);
    const std::string a(4000, 'a');
    const std::string b(6000, 'b');
    ASSERT_TRUE(key->Set("Value", RegistryValue::String(a)));

    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The child rewrites through the command-line tool's code path: a separate process.
        const std::string tool = (testing_support::BinDir() / "vcx-reg").string();
        for (int i = 0; i < 200; ++i) {
            const std::string& text = (i % 2) ? a : b;
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::execl(tool.c_str(), "vcx-reg", "set", "HKLM", keyPath, "Value", "REG_SZ",
                        text.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                ::_exit(1);
            }
        }
        ::_exit(0);
    }
    int reads = 0;
    int status = 0;
    bool torn = false;
    while (::waitpid(writer, &status, WNOHANG) == 0) {
        RegistryValue value;
        if (key->Query("Value", value) != RegistryStatus::Ok ||
            (value.text != a && value.text != b)) {
            torn = true;
            break;
        }
        ++reads;
    }
    if (torn) {
        ::kill(writer, SIGKILL);
        ::waitpid(writer, &status, 0);
    }
    EXPECT_FALSE(torn);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(reads, 0);
}
