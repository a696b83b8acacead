// vcx-install: the whole installation without a window, with the code the download window
// runs: the remote configuration, the choice of packages, the segmented download, the
// joining, the signature check, the installers in order and the final check. Each event is
// a line on the standard output.
//
//   vcx-install [--config CONFIG.INI] [--install-dir DIR] [--processors N] [--verbose]
//               [--from LAYOUT]
//   vcx-install --layout LAYOUT [--config CONFIG.INI] [--processors N] [--verbose]
//
// --layout downloads every package the configuration names into the folder LAYOUT, verifies
// each and writes LAYOUT/layout.ini; nothing is installed. --from installs with the packages
// of such a folder (verified again) instead of downloading them.
// CONFIG.INI defaults to skin_anima/Config.ini beside the program; its `config_host` names
// the configuration server and `ca_bundle` an extra authority to trust. DIR defaults to
// the base folder ($ProgramW6432, else /opt) followed by the product's folder name. N
// replaces this machine's processor count in the segment plan. --verbose prints the lines of
// the installer log on the standard error as well.
// Exit status: 0 installed, 1 failed (one line on the standard error says why), 2 bad
// usage, 130 interrupted.

#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ArgumentReader.h"
#include "InstallReport.h"
#include "InterruptFlag.h"
#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/TextConversion.h"
#include "download/DownloadFile.h"
#include "download/TransferOptions.h"
#include "installers/FrameworkCheck.h"
#include "platform/Folders.h"
#include "workflow/LayoutMaker.h"
#include "workflow/MsgManager.h"
#include "workflow/PackageChoice.h"
#include "workflow/PackageSource.h"

namespace {

struct Arguments {
    std::string configIni;
    std::string installDir;
    int processors = 0;
    bool verbose = false;
    std::string layoutDir;  // --layout: make a layout instead of installing
    std::string fromDir;    // --from
};

int Usage() {
    std::fprintf(stderr,
                 "usage: vcx-install [--config CONFIG.INI] [--install-dir DIR] [--processors N] "
                 "[--verbose] [--from LAYOUT]\n"
                 "       vcx-install --layout LAYOUT [--config CONFIG.INI] [--processors N] "
                 "[--verbose]\n");
    return 2;
}

bool ParseArguments(int argc, char** argv, Arguments& args) {
    ArgumentReader reader(argc, argv);
    while (!reader.Done()) {
        const std::string arg = reader.Next();
        bool good = true;
        if (arg == "--verbose") {
            args.verbose = true;
        } else if (arg == "--config") {
            good = reader.TakeValue(args.configIni);
        } else if (arg == "--install-dir") {
            good = reader.TakeValue(args.installDir);
        } else if (arg == "--layout") {
            good = reader.TakeValue(args.layoutDir) && !args.layoutDir.empty();
        } else if (arg == "--from") {
            good = reader.TakeValue(args.fromDir) && !args.fromDir.empty();
        } else if (arg == "--processors") {
            good = reader.TakePositiveNumber(args.processors);
        } else {
            good = false;
        }
        if (!good) {
            return false;
        }
    }
    // A layout is made, or installed from, not both; it is made without installing.
    return !(!args.layoutDir.empty() && (!args.fromDir.empty() || !args.installDir.empty()));
}

int Failed(const std::string& reason) {
    installer_log::Write("outcome", "failed: " + reason);
    std::fprintf(stderr, "vcx-install: %s\n", installer_log::Printable(reason).c_str());
    return 1;
}

// The packages the choice took, as lines.
void ReportChoice(InstallReport& report, const PackageChoice& choice) {
    for (const PackageSpec& package : choice.complete) {
        report.Line("chosen    " + ToUtf8(package.path) + " (complete on disk, not downloaded)");
    }
    std::wstring lastTarget;
    for (const auto& worker : choice.workers) {
        if (worker->GetTargetPath() != lastTarget) {
            lastTarget = worker->GetTargetPath();
            report.Line("chosen    " + ToUtf8(lastTarget) + " (to download)");
        }
        report.Line("          segment " + ToUtf8(worker->GetSegmentPath()));
    }
}

std::string AbsoluteFolder(const std::string& folder) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute.lexically_normal().string();
}

// --layout: the configuration, then every package it names into the folder.
int MakeLayoutFolder(const Arguments& args, const std::string& configUrl,
                     const TransferOptions& options) {
    InstallReport report;
    report.Line("config    " + installer_log::LoggableUrl(configUrl));
    const std::string folder = AbsoluteFolder(args.layoutDir);
    report.Line("layout    " + installer_log::Printable(folder));
    std::string failure;
    const ConfigResult config = FetchRemoteConfig(configUrl, options, &failure);
    for (const auto& [address, remote] : config) {
        report.Line("package   " + installer_log::LoggableUrl(address) + " (" +
                    std::to_string(remote.size) + " bytes)");
    }
    if (config.empty()) {
        return Failed("the remote configuration names no package" +
                      (failure.empty() ? std::string() : " (" + failure + ")"));
    }
    LayoutRun run;
    run.folder = folder;
    run.configUrl = configUrl;
    run.processors = args.processors;
    run.line = [&report](const std::string& text) { report.Line(text); };
    run.progress = report.OnProgress();
    run.interrupted = Interrupted;
    run.options = options;
    if (!MakeLayout(run, config, failure)) {
        if (Interrupted()) {
            installer_log::Write("outcome", "interrupted");
            std::fprintf(stderr, "vcx-install: interrupted\n");
            return 130;
        }
        return Failed(failure);
    }
    installer_log::Write("outcome", "layout made in " + folder);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!ParseArguments(argc, argv, args)) {
        return Usage();
    }
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        return Failed("cannot initialise libcurl");
    }
    CatchInterrupts();
    installer_log::BeginRun("vcx-install");
    if (args.verbose) {
        installer_log::EchoToStandardError();
    }

    CInstallPublic* state = GetInstallPublic();
    if (!args.layoutDir.empty()) {
        const std::string configIni = args.configIni.empty()
                                          ? platform::ExecutableFolder() + "skin_anima/Config.ini"
                                          : args.configIni;
        state->LoadConfigFile(FromUtf8(configIni));
        TransferOptions options;
        options.caFile = ConfiguredCaFile(*state);
        const std::string configUrl = RemoteConfigAddress(*state);
        const int code = configUrl.empty() ? Failed(configIni + " names no config_host")
                                           : MakeLayoutFolder(args, configUrl, options);
        curl_global_cleanup();
        return code;
    }
    if (!args.fromDir.empty()) {
        UsePackageSource(AbsoluteFolder(args.fromDir), "--from");
    }
    // The window's rule: one installation at a time for a user. A second one refuses at
    // once, before it reads or writes anything of the first one's.
    switch (state->HoldSingleInstance(CInstallPublic::kSingleInstanceName)) {
        case platform::InstanceObject::Outcome::Created:
            installer_log::Write("start-up", "single instance held in " +
                                                 platform::PrivateRuntimeFolder());
            break;
        case platform::InstanceObject::Outcome::HeldByAnother:
            return Failed("another installation is running for this user; try again once it ends");
        case platform::InstanceObject::Outcome::Failed:
            return Failed("the single-instance object cannot be created in the private runtime "
                          "folder (" + platform::PrivateRuntimeFolder() + ")");
    }
    const std::string configIni = args.configIni.empty()
                                      ? platform::ExecutableFolder() + "skin_anima/Config.ini"
                                      : args.configIni;
    state->LoadConfigFile(FromUtf8(configIni));
    state->SetInstallPath(args.installDir.empty()
                              ? state->GetDefaultBaseDir() + state->GetDefaultDirName()
                              : FromUtf8(args.installDir));
    TransferOptions options;
    options.caFile = ConfiguredCaFile(*state);
    const std::string configUrl = RemoteConfigAddress(*state);
    if (configUrl.empty()) {
        return Failed(configIni + " names no config_host");
    }

    InstallReport report;
    report.Line("config    " + installer_log::LoggableUrl(configUrl));
    report.Line("folder    " + ToUtf8(state->GetInstallPath()));
    int exitCode = 0;
    {
        CMsgManager manager(options);
        manager.FetchConfigAsync(configUrl, [&](const ConfigResult& config) {
            for (const auto& [address, remote] : config) {
                report.Line("package   " + installer_log::LoggableUrl(address) + " (" +
                            std::to_string(remote.size) +
                            " bytes)");
            }
            const PackageChoice choice = ChoosePackages(
                config, !IsFrameworkPresent(kRequiredFrameworkRelease), args.processors, options);
            if (!choice.available) {
                const std::string cause = config.empty() ? manager.LastConfigFailure() : "";
                report.Fail(cause.empty() ? choice.reason : choice.reason + " (" + cause + ")");
                return false;
            }
            ReportChoice(report, choice);
            StartChosenPackages(manager, choice, report.OnProgress(), report.OnStage(),
                                report.OnFailure(manager), FromUtf8(configUrl));
            return true;
        });
        const auto outcome = report.Wait(Interrupted);
        manager.Stop();
        manager.StopAll();
        if (outcome == InstallReport::Outcome::Running) {
            installer_log::Write("outcome", "interrupted");
            std::fprintf(stderr, "vcx-install: interrupted\n");
            exitCode = 130;
        } else if (outcome == InstallReport::Outcome::Failed) {
            // A refused package is named as such, not as a program missing after the run.
            const std::string refusal = manager.InstallFailure();
            exitCode = Failed(refusal.empty() ? report.Reason() : refusal);
        } else {
            installer_log::Write("outcome", "installed");
        }
    }
    curl_global_cleanup();
    return exitCode;
}
