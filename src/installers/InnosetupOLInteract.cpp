#include "installers/InnosetupOLInteract.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/TextConversion.h"
#include "installers/FrameworkCheck.h"
#include "installers/InstallerRunLog.h"
#include "platform/CommandLine.h"

namespace {

constexpr const wchar_t* kSectionName = L"TheSectionName";
constexpr const wchar_t* kEventName = L"TheEventName";
constexpr int kEndGraceMs = 1000;

}  // namespace

CCInnosetupOLInteract::CCInnosetupOLInteract(std::wstring packagePath,
                                             std::wstring progressFilePath, std::wstring label,
                                             ProgressCallback progressCallback)
    : IOLInteract(std::move(packagePath), std::move(progressFilePath), std::move(label),
                  std::move(progressCallback)),
      MmioChainer(kSectionName, kEventName) {}

std::wstring CCInnosetupOLInteract::CommandLine(const std::wstring& packagePath) {
    return L"\"" + packagePath + L"\" /q /verysilent /norestart /pipe " + kSectionName;
}

bool CCInnosetupOLInteract::Run() {
    if (IsFrameworkPresent(kRequiredFrameworkRelease) || FrameworkModeIsOne()) {
        installer_run_log::NotStarted(ToUtf8(packagePath),
                                      "the framework is present or installed by the product");
        return false;
    }
    // A double quote would end the quoted path early and turn the rest into parameters.
    if (packagePath.empty() || packagePath.find(L'"') != std::wstring::npos) {
        refusal = "its path holds a double quote";
        installer_run_log::NotStarted(ToUtf8(packagePath), refusal);
        return false;
    }
    // Started are the bytes that were checked, never the name in Downloads looked up again.
    const auto package =
        installer_run_log::PrepareVerifiedPackage(ToUtf8(packagePath), expectedSha256, refusal);
    if (!package) {
        return false;
    }
    if (package->Path().find('"') != std::string::npos) {
        refusal = "the path of its copy holds a double quote";
        installer_run_log::NotStarted(package->Path(), refusal);
        return false;
    }
    const std::string commandLine = ToUtf8(CommandLine(FromUtf8(package->Path())));
    installer_run_log::Starting(platform::SplitCommandLine(commandLine));
    platform::SpawnOptions options;
    options.executable = package->Executable();
    auto process = platform::Process::SpawnCommandLine(commandLine, options);
    if (!process) {
        refusal = "it could not be started: " + std::string(std::strerror(errno));
        installer_run_log::NotStarted(package->Path(), refusal);
        return false;
    }
    RunLoop(*process, *this);
    // It reported its end through the shared section; the process itself ends right after.
    process->Wait(kEndGraceMs);
    installer_run_log::Ended(package->Path(), *process);
    return true;
}

void CCInnosetupOLInteract::Wait() {
    JoinWorker();
}

double CCInnosetupOLInteract::ReadProgress() {
    return reportedPercent.load();
}

void CCInnosetupOLInteract::NotifyProgress(std::uint8_t progress) {
    if (!throttle->Pass(ProgressThrottle::Clock::now())) {
        return;
    }
    reportedPercent.store(progress / 255.0 * 100.0);
    Report(reportedPercent.load());
}

void CCInnosetupOLInteract::NotifyFinished(ChainerSample::HRESULT) {
    reportedPercent.store(100.0);
    done.store(true);
    Report(100.0);
}

std::uint32_t CCInnosetupOLInteract::AnswerMessage(std::uint32_t code, const void*, std::uint32_t) {
    std::printf("recieved message: %d\n", static_cast<int>(code));
    std::fflush(stdout);
    if (code == ChainerSample::kMessageFilesInUse) {
        // Files in use: go on without closing the applications that hold them. Closing
        // them unasked could lose the user's work, and a question would wait for input this
        // installer thread cannot get; the framework then finishes at the next restart.
        return ChainerSample::kAnswerDoNotClose;
    }
    return 0;
}
