#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/Process.h"
#include "platform/ShellOpen.h"
#include "support/TestSupport.h"

using namespace platform;
using testing_support::ReadFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Waits, a bounded time, until the file has content.
std::string AwaitFile(const std::filesystem::path& path) {
    for (int i = 0; i < 500; ++i) {
        std::string text = ReadFile(path);
        if (!text.empty() && text.back() == '\n') {
            return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadFile(path);
}

std::filesystem::path CopyOfSleep(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file("/bin/sleep", path);
    return path;
}

}  // namespace

TEST(Process, ReportsTheExitCodeAndEndsWhenTerminated) {
    auto done = Process::SpawnCommandLine("/bin/sh -c \"exit 7\"");
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->Wait(5000));
    EXPECT_EQ(done->ExitCode(), 7);
    EXPECT_EQ(done->EndSignal(), std::nullopt);

    auto highCode = Process::SpawnCommandLine("/bin/sh -c \"exit 137\"");
    ASSERT_TRUE(highCode);
    EXPECT_TRUE(highCode->Wait(5000));
    EXPECT_EQ(highCode->ExitCode(), 137);
    EXPECT_EQ(highCode->EndSignal(), std::nullopt) << "an exit code above 128 is no signal";

    auto sleeper = Process::Spawn({"/bin/sleep", "30"});
    ASSERT_TRUE(sleeper);
    EXPECT_FALSE(sleeper->Wait(50));
    EXPECT_TRUE(sleeper->Terminate());
    EXPECT_TRUE(sleeper->Wait(5000));
    EXPECT_EQ(sleeper->ExitCode(), 128 + SIGKILL);
    EXPECT_EQ(sleeper->EndSignal(), SIGKILL);
}

TEST(Process, AMissingProgramIsNotStarted) {
    EXPECT_FALSE(Process::Spawn({"/nonexistent/program"}));
    EXPECT_FALSE(Process::Spawn({}));
    EXPECT_FALSE(Process::SpawnCommandLine("   "));
}

TEST(Process, HiddenStreamsGoToDevNullAndTheWorkingFolderIsSet) {
    TempDir dir;
    SpawnOptions options;
    options.hidden = true;
    options.workingFolder = dir.Path().string();
    auto process = Process::Spawn({"/bin/sleep", "30"}, options);
    ASSERT_TRUE(process);
    const std::filesystem::path proc = "/proc/" + std::to_string(process->Pid());
    for (const char* fd : {"0", "1", "2"}) {
        EXPECT_EQ(std::filesystem::read_symlink(proc / "fd" / fd), "/dev/null") << fd;
    }
    EXPECT_EQ(std::filesystem::read_symlink(proc / "cwd"), dir.Path());
    process->Terminate();
    EXPECT_TRUE(process->Wait(5000));
}

TEST(Process, ArgumentsReachTheProgramWithoutAShell) {
    TempDir dir;
    const auto out = dir / "args.txt";
    // Were this run by a shell, the ";" and "$(...)" would do something.
    auto process =
        Process::SpawnCommandLine("/bin/sh -c \"printf '%s\\n' \\\"$@\\\" > " + out.string() +
                                  "\" sh \"a; touch " + (dir / "pwned").string() + "\" \"$(id)\"");
    ASSERT_TRUE(process);
    ASSERT_TRUE(process->Wait(5000));
    EXPECT_EQ(ReadFile(out), "a; touch " + (dir / "pwned").string() + "\n$(id)\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(ProcessSnapshot, NamesCompareWithoutExeAndCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Veltrano Corvexa.exe", "Veltrano Corvexa", true},
        {"VELTRANO CORVEXA.EXE", "veltrano corvexa.exe", true},
        {"veltrano corvexa", "Veltrano Corvexa.Exe", true},
        {"Veltrano Corvexa2", "Veltrano Corvexa.exe", false},
        {"Veltrano", "Veltrano Corvexa", false},
        {".exe", "", true},
        {"a.exe.exe", "a.exe", false},  // one ".exe" comes off each name
        {"a.exe.exe", "A.EXE", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExecutableNamesEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
    }
}

TEST(ProcessSnapshot, FindsARunningProgramByItsFullName) {
    TempDir dir;
    // Longer than the 15 characters the kernel keeps as a process's short name.
    const auto program = CopyOfSleep(dir / "sub dir" / "Some Long Program Name.EXE");
    auto process = Process::Spawn({program.string(), "300"});
    ASSERT_TRUE(process);
    // On a loaded machine the child may not show its program in /proc yet when the spawn
    // returns: look again until it does, within a bound.
    std::string seen = "(not listed)";
    bool found = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!found && std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : SnapshotProcesses()) {
            if (entry.pid == process->Pid()) {
                seen = entry.exeName;
                found = ExecutableNamesEqual(entry.exeName, "some long program name");
            }
        }
        if (!found) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_TRUE(found) << "the snapshot names the child " << seen;
    EXPECT_FALSE(process->HasEnded()) << "the child ended early: " << process->ExitCode().value();
    process->Terminate();
    process->Wait(5000);
}

TEST(ProcessSnapshot, TerminatesOnlyAProcessOfTheGivenName) {
    TempDir dir;
    const auto program = CopyOfSleep(dir / "Named Sleeper");
    auto process = Process::Spawn({program.string(), "30"});
    ASSERT_TRUE(process);
    EXPECT_FALSE(TerminateProcessNamed(process->Pid(), "Other Name.exe"));
    EXPECT_FALSE(process->Wait(100));
    EXPECT_TRUE(TerminateProcessNamed(process->Pid(), "NAMED SLEEPER.exe"));
    EXPECT_TRUE(process->Wait(5000));
    EXPECT_EQ(process->ExitCode(), 128 + SIGKILL);
}

TEST(ShellOpen, StartsAnExecutableDetachedInItsWorkingFolder) {
    TempDir dir;
    const auto out = dir / "session.txt";
    ASSERT_TRUE(ShellOpen("/bin/sh",
                          "-c \"{ pwd; cut -d' ' -f6 /proc/$$/stat; echo $$; } > " + out.string() +
                              ".tmp; mv " + out.string() + ".tmp " + out.string() + "\"",
                          dir.Path().string()));
    const std::string text = AwaitFile(out);
    // Working folder, then session id equal to its own pid: it leads a new session.
    const auto first = text.find('\n');
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.substr(0, first), dir.Path().string());
    const std::string rest = text.substr(first + 1);
    const auto second = rest.find('\n');
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_EQ(rest.substr(0, second) + "\n", rest.substr(second + 1));
}

TEST(ShellOpen, AWebAddressGoesWholeToTheBrowserOpener) {
    TempDir dir;
    const auto out = dir / "opened.txt";
    WriteFile(dir / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > " + out.string() +
                                            ".tmp\nmv " + out.string() + ".tmp " + out.string() +
                                            "\n");
    std::filesystem::permissions(dir / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    ScopedEnv path("PATH", (dir / "bin").string() + ":" + std::getenv("PATH"));
    const std::string address = "https://127.0.0.1:8443/legal/eula.html?a=1&b=\"2\" ;touch x";
    ASSERT_TRUE(ShellOpen(address));
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ReadFile(out), "1|" + address + "|");
}

TEST(ShellOpen, KeepsTheProcessOfAHiddenInstaller) {
    TempDir dir;
    auto process = ShellExecuteWithProcess("/bin/sh", "-c \"pwd; exit 3\"", dir.Path().string(),
                                           /*hidden=*/true);
    ASSERT_TRUE(process);
    ASSERT_TRUE(process->Wait(5000));
    EXPECT_EQ(process->ExitCode(), 3);
    EXPECT_FALSE(ShellExecuteWithProcess("/nonexistent", "", "", true));
}
