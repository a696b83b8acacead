#include "installers/InstallerRunLog.h"

#include "app/InstallerLog.h"

namespace installer_run_log {
namespace {

constexpr std::string_view kTopic = "installer";

std::string FileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<platform::VerifiedPackage> PrepareVerifiedPackage(
    const std::string& packagePath, const std::optional<std::string>& expected,
    std::string& refusal) {
    // The bytes are hashed again here, whatever the merge found: the pin holds the bytes
    // that start.
    platform::PackageCheck check;
    auto package = platform::VerifiedPackage::Prepare(packagePath, expected, &check);
    if (package) {
        installer_log::Write("signature", packagePath + ": " +
                                              (expected ? "SHA-256 " + check.sha256 + " matches, "
                                                        : std::string()) +
                                              "signed by " + check.signerSubject + ", started from " +
                                              check.where);
        refusal.clear();
    } else {
        installer_log::Write("signature", packagePath + ": refused: " + check.failure);
        refusal = check.failure;
    }
    return package;
}

void Starting(const std::vector<std::string>& argv) {
    installer_log::Write(kTopic, "starting " + installer_log::ReadableCommandLine(argv));
}

void NotStarted(const std::string& packagePath, const std::string& why) {
    installer_log::Write(kTopic, FileNameOf(packagePath) + " not started: " + why);
}

void Ended(const std::string& packagePath, platform::Process& process) {
    const std::string name = FileNameOf(packagePath);
    if (!process.HasEnded() || !process.ExitCode()) {
        installer_log::Write(kTopic, name + " reported its end and is still running");
        return;
    }
    installer_log::Write(kTopic, name + " ended with " +
                                     DescribeExitStatus(*process.ExitCode(), process.EndSignal()));
}

std::string DescribeExitStatus(int status, std::optional<int> endSignal) {
    if (endSignal) {
        return "signal " + std::to_string(*endSignal) + " (exit status " + std::to_string(status) +
               ")";
    }
    return "exit code " + std::to_string(status);
}

}  // namespace installer_run_log
