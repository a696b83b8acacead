#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/NamedObject.h"
#include "platform/UserLanguage.h"
#include "support/TestSupport.h"

using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

std::string FallbackFolder() {
    return "/tmp/vcx-" + std::to_string(::geteuid()) + "/";
}

}  // namespace

TEST(PrivateRuntimeFolder, IsCreatedPrivateAndPassedOverWhenNotOurs) {
    TempDir dir;
    ScopedEnv noSession("XDG_RUNTIME_DIR", "");
    {
        ScopedEnv env("VCX_RUNTIME_DIR", (dir / "run").string());
        EXPECT_EQ(platform::PrivateRuntimeFolder(), (dir / "run").string() + "/");
        struct stat info {};
        ASSERT_EQ(::stat((dir / "run").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    {
        std::filesystem::create_directory(dir / "open");
        std::filesystem::permissions(dir / "open", std::filesystem::perms::all);
        ScopedEnv env("VCX_RUNTIME_DIR", (dir / "open").string());
        EXPECT_EQ(platform::PrivateRuntimeFolder(), FallbackFolder());
    }
    {
        std::filesystem::create_directory(dir / "real", dir.Path());
        std::filesystem::permissions(dir / "real", std::filesystem::perms::owner_all);
        std::filesystem::create_directory_symlink(dir / "real", dir / "link");
        ScopedEnv env("VCX_RUNTIME_DIR", (dir / "link").string());
        EXPECT_EQ(platform::PrivateRuntimeFolder(), FallbackFolder());
    }
}

// A session folder of another account (a root installer started with a kept environment)
// is never written to: files there could be read or replaced by that account.
TEST(PrivateRuntimeFolder, SessionFolderOfAnotherAccountFallsBackToOurOwn) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a folder to another account needs root";
    }
    TempDir dir;
    std::filesystem::create_directory(dir / "theirs");
    std::filesystem::permissions(dir / "theirs", std::filesystem::perms::owner_all);
    ASSERT_EQ(::chown((dir / "theirs").c_str(), 65534, 65534), 0);
    ScopedEnv noOverride("VCX_RUNTIME_DIR", "");
    ScopedEnv session("XDG_RUNTIME_DIR", (dir / "theirs").string());

    EXPECT_EQ(platform::PrivateRuntimeFolder(), FallbackFolder());
    struct stat info {};
    ASSERT_EQ(::lstat(FallbackFolder().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST(NamedObjects, AreFilesOfMode0600ThatRefuseLinksAndPaths) {
    testing_support::IsolatedMachine machine;
    {
        const platform::UniqueFd fd = platform::OpenNamedObjectFile("obj", true, true);
        ASSERT_TRUE(fd);
        struct stat info {};
        ASSERT_EQ(::fstat(fd.Get(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(platform::OpenNamedObjectFile("obj", true, true));  // exclusive
    EXPECT_FALSE(platform::OpenNamedObjectFile("../obj", true, false));
    EXPECT_FALSE(platform::OpenNamedObjectFile("", true, false));
    std::filesystem::create_symlink("/etc/hostname", machine.RuntimeDir() / "planted");
    EXPECT_FALSE(platform::OpenNamedObjectFile("planted", true, false));
}

TEST(InstanceObject, OneHolderAtATimeInOneProcessToo) {
    testing_support::IsolatedMachine machine;
    platform::InstanceObject first, second;
    EXPECT_EQ(first.Acquire("app", 12), platform::InstanceObject::Outcome::Created);
    EXPECT_NE(first.View(), nullptr);
    EXPECT_EQ(second.Acquire("app", 12), platform::InstanceObject::Outcome::HeldByAnother);
    first.Release();
    EXPECT_EQ(second.Acquire("app", 12), platform::InstanceObject::Outcome::Created);
}

TEST(UserLanguageCode, TakesTheLanguageOfTheFirstSetVariable) {
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* code;
    } cases[] = {
        {"", "", "ja_JP.UTF-8", "ja"},
        {"", "de_DE", "ja_JP.UTF-8", "de"},
        {"fr_FR@euro", "de_DE", "", "fr"},
        {"", "", "C", "en"},
        {"", "", "POSIX", "en"},
        {"", "", "C.UTF-8", "en"},
        {"", "", "", ""},
        {"", "", "zh-CN", "zh"},
        {"", "", "EN_us", "en"},
        {"", "", "toolonglanguage_XX", ""},
        {"", "", "1a_b", ""},
    };
    for (const auto& c : cases) {
        ScopedEnv all("LC_ALL", c.lcAll), messages("LC_MESSAGES", c.lcMessages),
            lang("LANG", c.lang);
        EXPECT_EQ(platform::UserLanguageCode(), c.code)
            << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
    }
}
