#include "platform/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/CommandLine.h"

extern char** environ;

namespace platform {
namespace {

// Through syscall(): the C library's wrappers are not declared for C++ here.
UniqueFd PidfdOpen(pid_t pid) {
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}
bool PidfdKill(const UniqueFd& pidfd) {
    return ::syscall(SYS_pidfd_send_signal, pidfd.Get(), SIGKILL, nullptr, 0) == 0;
}

int StatusToExitCode(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnAttributes() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// The name of a process's executable: the target of its exe link; when that may not be
// read (another user's process), the last component of its first argument; else its
// kernel name.
std::string ExecutableNameOf(pid_t pid) {
    const std::string base = "/proc/" + std::to_string(pid);
    char target[4096];
    const ssize_t length = ::readlink((base + "/exe").c_str(), target, sizeof(target) - 1);
    std::string name;
    if (length > 0) {
        name.assign(target, static_cast<std::size_t>(length));
        constexpr std::string_view kDeleted = " (deleted)";
        if (name.size() > kDeleted.size() && name.ends_with(kDeleted)) {
            name.resize(name.size() - kDeleted.size());
        }
    } else {
        // The arguments are separated by NULs: the first one ends at the first.
        const std::string arguments = ReadWholeFile(base + "/cmdline").value_or(std::string());
        name = arguments.substr(0, arguments.find('\0'));
        if (name.empty()) {
            name = ReadWholeFile(base + "/comm").value_or(std::string());
            while (!name.empty() && name.back() == '\n') {
                name.pop_back();
            }
        }
    }
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string_view WithoutExe(std::string_view name) {
    if (name.size() >= 4) {
        const std::string_view tail = name.substr(name.size() - 4);
        if (tail.size() == 4 && tail[0] == '.' && (tail[1] | 0x20) == 'e' &&
            (tail[2] | 0x20) == 'x' && (tail[3] | 0x20) == 'e') {
            return name.substr(0, name.size() - 4);
        }
    }
    return name;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

}  // namespace

std::optional<Process> Process::Spawn(const std::vector<std::string>& argv,
                                      const SpawnOptions& options) {
    if (argv.empty() || argv[0].empty()) {
        return std::nullopt;
    }
    SpawnAttributes spawn;
    if (options.hidden) {
        posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&spawn.actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&spawn.actions, 2, "/dev/null", O_WRONLY, 0);
    }
    if (!options.workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&spawn.actions, options.workingFolder.c_str());
    }
    // The child starts with default signal handling and nothing blocked, whatever this
    // process has set up for itself.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&spawn.attributes, &none);
    posix_spawnattr_setsigdefault(&spawn.attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.newSession) {
        flags |= POSIX_SPAWN_SETSID;
    }
    posix_spawnattr_setflags(&spawn.attributes, flags);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& argument : argv) {
        args.push_back(const_cast<char*>(argument.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    const char* file = options.executable.empty() ? args[0] : options.executable.c_str();
    const int rc =
        options.searchPath
            ? ::posix_spawnp(&pid, file, &spawn.actions, &spawn.attributes, args.data(), environ)
            : ::posix_spawn(&pid, file, &spawn.actions, &spawn.attributes, args.data(), environ);
    if (rc != 0) {
        errno = rc;
        return std::nullopt;
    }
    // Our own child cannot be reaped behind our back, so its pidfd names it for sure.
    return Process(pid, PidfdOpen(pid));
}

std::optional<Process> Process::SpawnCommandLine(std::string_view commandLine,
                                                 const SpawnOptions& options) {
    return Spawn(SplitCommandLine(commandLine), options);
}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::move(other.pidfd_)),
      exitCode_(other.exitCode_),
      endSignal_(other.endSignal_) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        Release();
        pid_ = std::exchange(other.pid_, -1);
        pidfd_ = std::move(other.pidfd_);
        exitCode_ = other.exitCode_;
        endSignal_ = other.endSignal_;
    }
    return *this;
}

Process::~Process() {
    Release();
}

void Process::Release() {
    pidfd_.Reset();
    if (pid_ > 0 && !exitCode_) {
        // Not waited for: reap it whenever it ends, so it does not stay a zombie.
        std::thread([pid = pid_] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    pid_ = -1;
}

bool Process::Wait(int timeoutMs) {
    if (exitCode_) {
        return true;
    }
    if (pid_ <= 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        int status = 0;
        const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
        if (reaped == pid_) {
            exitCode_ = StatusToExitCode(status);
            if (WIFSIGNALED(status)) {
                endSignal_ = WTERMSIG(status);
            }
            return true;
        }
        if (reaped < 0 && errno != EINTR) {
            return false;
        }
        int slice = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) {
                return false;
            }
            slice = static_cast<int>(left);
        }
        if (pidfd_) {
            pollfd entry{pidfd_.Get(), POLLIN, 0};
            ::poll(&entry, 1, slice);
        } else {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(slice < 0 ? 5 : std::min(slice, 5)));
        }
    }
}

bool Process::Terminate() {
    if (pid_ <= 0 || exitCode_) {
        return false;
    }
    if (pidfd_) {
        return PidfdKill(pidfd_);
    }
    return ::kill(pid_, SIGKILL) == 0;
}

std::vector<ProcessEntry> SnapshotProcesses() {
    std::vector<ProcessEntry> entries;
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        return entries;
    }
    while (const dirent* entry = ::readdir(proc)) {
        const char* name = entry->d_name;
        if (*name < '1' || *name > '9' || std::strspn(name, "0123456789") != std::strlen(name)) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::strtol(name, nullptr, 10));
        std::string exeName = ExecutableNameOf(pid);
        if (!exeName.empty()) {
            entries.push_back({pid, std::move(exeName)});
        }
    }
    ::closedir(proc);
    std::sort(entries.begin(), entries.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return entries;
}

bool ExecutableNamesEqual(std::string_view a, std::string_view b) {
    a = WithoutExe(a);
    b = WithoutExe(b);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

bool TerminateProcessNamed(pid_t pid, std::string_view exeName) {
    const UniqueFd pidfd = PidfdOpen(pid);
    return pidfd && ExecutableNamesEqual(ExecutableNameOf(pid), exeName) && PidfdKill(pidfd);
}

}  // namespace platform
