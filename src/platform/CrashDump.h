#pragma once

#include <string>

namespace platform {

// Where the dump goes: /var/crash/OnlineStall_dmp.dmp when running as root, else
// OnlineStall_dmp.dmp in the private runtime folder.
std::string DefaultCrashDumpPath();

// Installs handlers for the fatal signals that write an ELF core file of the whole process
// (every readable mapping, the registers of the crashing thread) to `dumpPath`, which gdb
// can open together with the executable, and then let the process die of the signal. The
// file is created with O_NOFOLLOW and mode 0600: it holds all of the process's memory. An
// existing file is reused only when it is ours and has no other name; otherwise no dump
// is written.
void InstallCrashHandler(const std::string& dumpPath);

}  // namespace platform
