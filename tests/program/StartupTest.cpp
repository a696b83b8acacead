#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/Registry.h"
#include "program/Startup.h"
#include "support/TestSupport.h"

using testing_support::BinDir;
using testing_support::IsolatedMachine;
using testing_support::RunProcess;

namespace {

extern "C" char** environ;

// A started probe that has printed "running", i.e. holds the single-instance object.
class RunningProbe {
public:
    RunningProbe() {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string program = (BinDir() / "startup_probe").string();
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char buffer[16] = {};
        const ssize_t n = ::read(out[0], buffer, sizeof(buffer) - 1);
        ::close(out[0]);
        EXPECT_GT(n, 0);
        EXPECT_STREQ(buffer, "running\n");
    }
    ~RunningProbe() { Kill(); }
    void Kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
};

}  // namespace

TEST(SingleInstance, SecondInstanceEndsSilentlyAndADeadHolderStopsCounting) {
    IsolatedMachine machine;
    RunningProbe first;

    const auto second = RunProcess({(BinDir() / "vcx-online-installer").string()});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "");

    first.Kill();  // SIGKILL: no clean-up of its own runs
    // No video driver to open the options window with: start-up ran, and the program says
    // why no window came instead of waiting for one.
    const auto third = RunProcess({(BinDir() / "vcx-online-installer").string()},
                                  {"SDL_VIDEODRIVER=vcx-no-such-driver"});
    EXPECT_EQ(third.exitCode, 1);
    EXPECT_NE(third.out.find("Start-up"), std::string::npos) << third.out;
    EXPECT_NE(third.err.find("options window could not be opened"), std::string::npos)
        << third.err;
}

// Without the object nothing would stop a second copy: start-up refuses and says why,
// instead of running as if no other instance existed.
TEST(SingleInstance, ObjectThatCannotBeHeldIsAStartupError) {
    IsolatedMachine machine;
    std::filesystem::create_directories(machine.RuntimeDir() / "cxOnlineInstallApp");
    std::filesystem::permissions(machine.RuntimeDir(), std::filesystem::perms::owner_all);

    const auto run = RunProcess({(BinDir() / "vcx-online-installer").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("single-instance object cannot be created"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("Start-up"), std::string::npos) << run.out;
}

// The program's thread storage, from its program headers; 0 without any.
std::uint64_t ThreadStorageBytes(const std::string& program) {
    std::ifstream file(program, std::ios::binary);
    Elf64_Ehdr header{};
    file.read(reinterpret_cast<char*>(&header), sizeof(header));
    EXPECT_TRUE(file && std::equal(ELFMAG, ELFMAG + SELFMAG, header.e_ident)) << program;
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    file.seekg(static_cast<std::streamoff>(header.e_phoff));
    file.read(reinterpret_cast<char*>(segments.data()),
              static_cast<std::streamsize>(segments.size() * sizeof(Elf64_Phdr)));
    EXPECT_TRUE(file) << program;
    for (const Elf64_Phdr& segment : segments) {
        if (segment.p_type == PT_TLS) {
            return segment.p_memsz;
        }
    }
    return 0;
}

// Every thread starts with a zeroed copy of it, the font and picture threads of the first
// window too: a table kept there once cost each of them 128 KiB of fresh pages.
TEST(ThreadStorage, StaysSmallForEveryThreadTheProgramStarts) {
    EXPECT_LE(ThreadStorageBytes((BinDir() / "vcx-online-installer").string()), 16u * 1024u);
}

TEST(CompatibilityMark, IsWrittenOnlyUnderAnExistingKey) {
    IsolatedMachine machine;
    const char* key =
        "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility "
        "Assistant\\Persisted";
    EXPECT_FALSE(WriteCompatibilityMark());
    EXPECT_FALSE(platform::RegistryKey::Open(platform::RegistryHive::CurrentUser, key));

    ASSERT_TRUE(platform::RegistryKey::Create(platform::RegistryHive::CurrentUser, key));
    EXPECT_TRUE(WriteCompatibilityMark());
    platform::RegistryValue value;
    const auto opened = platform::RegistryKey::Open(platform::RegistryHive::CurrentUser, key);
    ASSERT_TRUE(opened);
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    ASSERT_EQ(opened->Query(self, value), platform::RegistryStatus::Ok);
    EXPECT_EQ(value.type, platform::kRegDword);
    EXPECT_EQ(value.dword, 1u);
}

TEST(CrashDump, LeavesAPrivateCoreFileThatGdbCanRead) {
    testing_support::TempDir dir;
    const auto dump = dir / "OnlineStall_dmp.dmp";
    const auto probe = (BinDir() / "crash_probe").string();
    const auto crashed = RunProcess({probe, dump.string()});
    EXPECT_EQ(crashed.signal, SIGSEGV);

    struct stat info {};
    ASSERT_EQ(::stat(dump.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_GT(info.st_size, 4096);

    const auto gdb =
        RunProcess({"/usr/bin/gdb", "-batch", "-nx", "-ex", "bt", probe, dump.string()});
    EXPECT_NE(gdb.out.find("CrashOnPurpose"), std::string::npos) << gdb.out << gdb.err;
    EXPECT_NE(gdb.out.find("main"), std::string::npos) << gdb.out;
}

// Another account (or another name of the file) could read all of our memory through a
// dump written into a file it prepared: such a file is left as it was.
TEST(CrashDump, NeverWritesIntoAFileSomeoneElseCanReach) {
    struct Planted {
        const char* name;
        bool otherOwner;
        bool secondName;
    };
    for (const Planted planted : {Planted{"owned by another account", true, false},
                                  Planted{"with a second name", false, true}}) {
        SCOPED_TRACE(planted.name);
        testing_support::TempDir dir;
        const auto dump = dir / "OnlineStall_dmp.dmp";
        testing_support::WriteFile(dump, "");
        ::chmod(dump.c_str(), 0666);
        if (planted.otherOwner) {
            if (::geteuid() != 0) {
                GTEST_SKIP() << "giving a file to another account needs root";
            }
            ASSERT_EQ(::chown(dump.c_str(), 65534, 65534), 0);
        }
        if (planted.secondName) {
            std::filesystem::create_hard_link(dump, dir / "kept-open-elsewhere");
        }
        // What the other party holds: an open descriptor of the planted file.
        const int held = ::open(dump.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);

        const auto crashed = RunProcess({(BinDir() / "crash_probe").string(), dump.string()});
        EXPECT_EQ(crashed.signal, SIGSEGV);
        struct stat info {};
        ASSERT_EQ(::fstat(held, &info), 0);
        ::close(held);
        EXPECT_EQ(info.st_size, 0) << "the dump went into the planted file";
        EXPECT_EQ(info.st_mode & 0777, 0666u);
    }
}

TEST(CrashDump, NeverFollowsAPlantedLink) {
    testing_support::TempDir dir;
    const auto target = dir / "victim";
    testing_support::WriteFile(target, "precious");
    const auto dump = dir / "OnlineStall_dmp.dmp";
    std::filesystem::create_symlink(target, dump);

    const auto crashed = RunProcess({(BinDir() / "crash_probe").string(), dump.string()});
    EXPECT_EQ(crashed.signal, SIGSEGV);
    EXPECT_EQ(testing_support::ReadFile(target), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(dump));
}

// A pipe in the dump's place, with or without a reader: the dying process neither waits for
// a reader nor pours its memory into the pipe; it dies of its signal at once.
TEST(CrashDump, NeverBlocksOnOrWritesIntoAPlantedPipe) {
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "a reader holds the pipe" : "no reader");
        testing_support::TempDir dir;
        const auto dump = dir / "OnlineStall_dmp.dmp";
        ASSERT_EQ(::mkfifo(dump.c_str(), 0600), 0);
        const int held = reader ? ::open(dump.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;

        const auto crashed = RunProcess({(BinDir() / "crash_probe").string(), dump.string()});
        EXPECT_EQ(crashed.signal, SIGSEGV);
        if (held >= 0) {
            char byte = 0;
            EXPECT_LE(::read(held, &byte, 1), 0) << "nothing of the process reached the pipe";
            ::close(held);
        }
    }
}
