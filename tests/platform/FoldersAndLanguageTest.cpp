#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/Folders.h"
#include "platform/NamedObject.h"
#include "platform/Registry.h"
#include "platform/UserLanguage.h"
#include "platform/WritableFolder.h"
#include "support/TestSupport.h"

using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

std::string FallbackFolder() {
    return "/tmp/vcx-" + std::to_string(::geteuid()) + "/";
}

// What `probe` answers in a child process running as another account (uid and gid
// 65534); "" when the child could not switch or did not answer.
std::string AsAnotherAccount(const std::function<std::string()>& probe) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
            ::_exit(1);
        }
        const std::string answer = probe();
        const bool written = ::write(channel[1], answer.data(), answer.size()) ==
                             static_cast<ssize_t>(answer.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : std::string();
}

}  // namespace

// Root installs for the machine; any other account into its own folders, so that it can
// install at all. The overrides still win for both.
TEST(ProgramsFolderAndRegistryRoot, RootGetsTheMachineFoldersOthersTheirOwn) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "comparing root with another account needs root";
    }
    ScopedEnv noRegistry("VCX_REGISTRY_ROOT", "");
    ScopedEnv home("HOME", "/home/someone");
    struct Case {
        const char* what;
        const char* dataHome;
        const char* stateHome;
        std::string programs;
        std::string registry;
    };
    const Case cases[] = {
        {"nothing set", "", "", "/home/someone/.local/share",
         "/home/someone/.local/state/vcx-registry"},
        {"XDG folders set", "/data/x/", "/state/y", "/data/x", "/state/y/vcx-registry"},
        {"relative XDG folders are ignored", "rel/data", "rel/state", "/home/someone/.local/share",
         "/home/someone/.local/state/vcx-registry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv data("XDG_DATA_HOME", c.dataHome);
        ScopedEnv state("XDG_STATE_HOME", c.stateHome);
        EXPECT_EQ(platform::ProgramsFolder(), "/opt");
        EXPECT_EQ(platform::RegistryRoot(), "/var/lib/vcx-registry");
        EXPECT_EQ(AsAnotherAccount([] { return platform::ProgramsFolder(); }), c.programs);
        EXPECT_EQ(AsAnotherAccount([] { return platform::RegistryRoot().string(); }), c.registry);
    }
    ScopedEnv chosen("VCX_REGISTRY_ROOT", "/srv/registry");
    EXPECT_EQ(AsAnotherAccount([] { return platform::RegistryRoot().string(); }), "/srv/registry");
    EXPECT_EQ(platform::RegistryRoot(), "/srv/registry");
}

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

// The holder's window number reaches a later copy; a dead holder's never reaches the copy
// after the next holder took over.
TEST(InstanceObject, APublishedNumberIsReadByALaterCopyAndClearedByTheNextHolder) {
    testing_support::IsolatedMachine machine;
    EXPECT_EQ(platform::ReadPublishedNumber("app"), std::nullopt) << "no object yet";
    {
        platform::InstanceObject holder;
        ASSERT_EQ(holder.Acquire("app", 12), platform::InstanceObject::Outcome::Created);
        EXPECT_EQ(platform::ReadPublishedNumber("app"), 0u) << "nothing published yet";
        holder.Publish(0x1C00007);
        EXPECT_EQ(platform::ReadPublishedNumber("app"), 0x1C00007u);
    }
    EXPECT_EQ(platform::ReadPublishedNumber("app"), 0x1C00007u) << "left by a holder that died";
    platform::InstanceObject next;
    ASSERT_EQ(next.Acquire("app", 12), platform::InstanceObject::Outcome::Created);
    EXPECT_EQ(platform::ReadPublishedNumber("app"), 0u);
    platform::InstanceObject tiny;
    ASSERT_EQ(tiny.Acquire("tiny", 4), platform::InstanceObject::Outcome::Created);
    tiny.Publish(7);
    EXPECT_EQ(platform::ReadPublishedNumber("tiny"), std::nullopt) << "too small to hold one";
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

TEST(WritableFolder, CreatesWhatIsMissingAndNamesWhatStandsInTheWay) {
    TempDir dir;
    testing_support::WriteFile(dir / "file", "x");
    using platform::FolderProblem;
    struct Case {
        std::string folder;
        FolderProblem problem;
        std::string causeStart;  // the path the cause names
    };
    const Case cases[] = {
        {dir.Path().string(), FolderProblem::None, ""},
        {(dir / "new" / "deeper" / "still").string(), FolderProblem::None, ""},
        {(dir / "doubled//slashes/").string(), FolderProblem::None, ""},
        {(dir / "file").string(), FolderProblem::NotAFolder, (dir / "file").string() + ":"},
        {(dir / "file" / "below").string(), FolderProblem::NotAFolder, (dir / "file").string()},
        {"/proc/vcx-no/folder", FolderProblem::CannotCreate, "/proc/vcx-no:"},
        {"relative/folder", FolderProblem::CannotCreate, "relative/folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const platform::FolderCheck check = platform::PrepareWritableFolder(c.folder);
        EXPECT_EQ(check.problem, c.problem);
        EXPECT_TRUE(check.cause.starts_with(c.causeStart)) << check.cause;
        if (c.problem == FolderProblem::None) {
            EXPECT_TRUE(std::filesystem::is_directory(c.folder));
            EXPECT_TRUE(check.cause.empty());
        }
    }
}

TEST(WritableFolder, AnotherAccountMayNeitherWriteIntoNorCreateInRootsFolder) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another account";
    }
    TempDir dir;
    std::filesystem::permissions(
        dir.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                        std::filesystem::perms::others_exec | std::filesystem::perms::others_read);
    std::filesystem::create_directory(dir / "roots");
    const std::string roots = (dir / "roots").string();
    EXPECT_EQ(
        AsAnotherAccount([&] {
            return std::to_string(static_cast<int>(platform::PrepareWritableFolder(roots).problem));
        }),
        std::to_string(static_cast<int>(platform::FolderProblem::NotWritable)));
    EXPECT_EQ(AsAnotherAccount([&] {
                  return std::to_string(
                      static_cast<int>(platform::PrepareWritableFolder(roots + "/mine").problem));
              }),
              std::to_string(static_cast<int>(platform::FolderProblem::CannotCreate)));
    EXPECT_FALSE(std::filesystem::exists(roots + "/mine"));
}
