#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/VerifiedPackage.h"

// The installer log's lines about the installers: the signature check of each package,
// the command line each is started with and how it ended.
namespace installer_run_log {

// `packagePath` checked and ready to start (see platform::VerifiedPackage): its bytes must
// hash to `expectedSha256`, the configuration's pin, when there is one, and carry a valid
// signature. Logs the outcome; `refusal` gets why it was refused.
std::optional<platform::VerifiedPackage> PrepareVerifiedPackage(
    const std::string& packagePath, const std::optional<std::string>& expectedSha256,
    std::string& refusal);

void Starting(const std::vector<std::string>& argv);
void NotStarted(const std::string& packagePath, const std::string& why);
// How `process` (started from `packagePath`) ended, or that it is still running.
void Ended(const std::string& packagePath, platform::Process& process);

// "exit code 1", or "signal 9 (exit status 137)" for a program a signal ended.
std::string DescribeExitStatus(int status, std::optional<int> endSignal);

}  // namespace installer_run_log
