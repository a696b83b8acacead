#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Process.h"

// The shell's way of starting things.
namespace platform {

// What an executable is started with: `file`, then `parameters` split by the command-line
// rules.
std::vector<std::string> ArgumentVector(const std::string& file, const std::string& parameters);

// The "open" verb: an http or https address opens in the user's browser (xdg-open);
// anything else is an executable, started detached (a session of its own) with
// `parameters` split by the command-line rules and `workingFolder` as its working folder.
// True when it was started.
bool ShellOpen(const std::string& target, const std::string& parameters = {},
               const std::string& workingFolder = {});

// The default action on an executable, keeping the process to wait for it. `hidden`
// sends its standard streams to /dev/null.
std::optional<Process> ShellExecuteWithProcess(const std::string& file,
                                               const std::string& parameters,
                                               const std::string& workingFolder, bool hidden);

}  // namespace platform
