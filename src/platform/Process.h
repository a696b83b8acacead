#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/UniqueFd.h"

// Started programs. A program is always started directly from an argument vector
// (posix_spawn), never through a shell, with the environment of this process.
namespace platform {

struct SpawnOptions {
    // Standard input, output and error go to /dev/null: the program shows nothing.
    bool hidden = false;
    // The program's working folder; empty keeps ours.
    std::string workingFolder;
    // The program gets a session of its own, so it outlives us and our terminal.
    bool newSession = false;
    // Look argv[0] up in PATH when it has no "/".
    bool searchPath = false;
    // The file to start when it is not argv[0]: argv[0] stays the name the program sees
    // (a package started from an open descriptor, "/proc/self/fd/N", keeps its own name).
    std::string executable;
};

// A started program we may wait for. Moving keeps the one owner; the destructor does not
// end the program, and a program never waited for is reaped in the background.
class Process {
public:
    // Nothing when the program cannot be started; errno then says why.
    static std::optional<Process> Spawn(const std::vector<std::string>& argv,
                                        const SpawnOptions& options = {});
    // The command line is split by the command-line rules (program name first).
    static std::optional<Process> SpawnCommandLine(std::string_view commandLine,
                                                   const SpawnOptions& options = {});

    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    pid_t Pid() const { return pid_; }
    // Waits up to `timeoutMs` (negative: without limit); true once the program has ended.
    bool Wait(int timeoutMs = -1);
    bool HasEnded() { return Wait(0); }
    // The exit status once ended: the exit code, or 128 + the signal that ended it.
    std::optional<int> ExitCode() const { return exitCode_; }
    // The signal that ended the program, when one did: tells a kill from an exit code above 128.
    std::optional<int> EndSignal() const { return endSignal_; }
    // Ends the program at once (SIGKILL); true when the signal was delivered.
    bool Terminate();

private:
    Process(pid_t pid, UniqueFd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}
    void Release();

    pid_t pid_ = -1;
    UniqueFd pidfd_;
    std::optional<int> exitCode_;
    std::optional<int> endSignal_;
};

// Every running process, in the order of their ids, with the file name of its executable.
struct ProcessEntry {
    pid_t pid = 0;
    std::string exeName;
};
std::vector<ProcessEntry> SnapshotProcesses();

// Executable names compared as the other platform's snapshot does: without a trailing
// ".exe" and without regard to (ASCII) case.
bool ExecutableNamesEqual(std::string_view a, std::string_view b);

// Ends the process `pid` (SIGKILL) if its executable is still named `exeName`: the process
// is pinned before the name is checked, so a reused id cannot be hit.
bool TerminateProcessNamed(pid_t pid, std::string_view exeName);

}  // namespace platform
