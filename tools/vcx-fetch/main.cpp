// vcx-fetch: downloads one package through the installer's own engine (size probe, segment
// plan, the download run of the window's workflow, the join and its size check) and shows
// its progress the way the installer does.
//
//   vcx-fetch [--connections N] [--ca-file FILE] [--retry-pause MS] [--stall-timeout MS]
//             [--quiet] [--verbose] URL DIR
//
// N replaces the machine's processor count in the plan (a package up to 100 MiB is still
// one segment). --retry-pause and --stall-timeout replace the installer's pause after a
// failed attempt and its limit of silence on a transfer (tests shorten them).
// The summary line on the standard output gives the time and the CPU seconds of each phase:
// the size probe, the download (workers and their threads) and the merge with its checks.
// --verbose prints the installer log's lines (each segment attempt, retries, stalls) on the
// standard error as they happen; nothing is written to the log itself. An http address typed
// here is fetched (the installer never does), but no redirect leads to plain http.
// Exit status: 0 done, 1 the download failed, 2 bad usage, 130 interrupted.

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>

#include "ArgumentReader.h"
#include "InterruptFlag.h"
#include "app/FileHelpers.h"
#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/PathHelpers.h"
#include "app/ProgressText.h"
#include "app/TextConversion.h"
#include "download/CombinedProgress.h"
#include "download/PackageSpec.h"
#include "download/RemoteProbe.h"
#include "download/SegmentPlan.h"
#include "platform/ProcessCpuTime.h"
#include "workflow/DownloadRun.h"
#include "workflow/PackageFinishing.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Arguments {
    std::string url;
    std::string folder;
    std::string caFile;
    int connections = 0;
    int retryPauseMs = 0;
    int stallTimeoutMs = 0;
    bool quiet = false;
    bool verbose = false;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: vcx-fetch [--connections N] [--ca-file FILE] [--retry-pause MS] "
                 "[--stall-timeout MS] [--quiet] [--verbose] URL DIR\n");
    return 2;
}

bool ParseArguments(int argc, char** argv, Arguments& args) {
    ArgumentReader reader(argc, argv);
    while (!reader.Done()) {
        const std::string arg = reader.Next();
        bool good = true;
        if (arg == "--connections") {
            good = reader.TakePositiveNumber(args.connections);
        } else if (arg == "--retry-pause") {
            good = reader.TakePositiveNumber(args.retryPauseMs);
        } else if (arg == "--stall-timeout") {
            good = reader.TakePositiveNumber(args.stallTimeoutMs);
        } else if (arg == "--ca-file") {
            good = reader.TakeValue(args.caFile);
        } else if (arg == "--quiet") {
            args.quiet = true;
        } else if (arg == "--verbose") {
            args.verbose = true;
        } else if (arg.starts_with('-')) {
            good = false;
        } else if (args.url.empty()) {
            args.url = arg;
        } else if (args.folder.empty()) {
            args.folder = arg;
        } else {
            good = false;
        }
        if (!good) {
            return false;
        }
    }
    return !args.url.empty() && !args.folder.empty();
}

bool IsPlainHttpAddress(const std::string& url) {
    constexpr std::string_view kScheme = "http://";
    return url.size() > kScheme.size() &&
           std::equal(kScheme.begin(), kScheme.end(), url.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

void PrintProgress(const CombinedProgress& progress, bool final) {
    std::fprintf(stderr, "\r%6.2f%%  %12s  %s remaining  ", progress.percent,
                 FormatSpeed(progress.speed).c_str(),
                 FormatRemaining(progress.remainingSeconds).c_str());
    if (final) {
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!ParseArguments(argc, argv, args)) {
        return Usage();
    }
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        std::fprintf(stderr, "vcx-fetch: cannot initialise libcurl\n");
        return 1;
    }
    CatchInterrupts();
    if (args.verbose) {
        installer_log::EchoToStandardError();
    }
    TransferOptions options;
    options.caFile = args.caFile;
    options.allowPlainHttp = IsPlainHttpAddress(args.url);
    if (args.retryPauseMs > 0) {
        options.retryPause = std::chrono::milliseconds(args.retryPauseMs);
    }
    if (args.stallTimeoutMs > 0) {
        options.stallTimeout = std::chrono::milliseconds(args.stallTimeoutMs);
    }
    // The address may carry a password or a token; what is printed never does.
    const std::string shownUrl = installer_log::LoggableUrl(args.url);

    const auto started = Clock::now();
    const double cpuAtStart = platform::ProcessCpuSeconds();
    PackageSpec package;
    package.address = args.url;
    package.remote = ProbeRemote(args.url, options);
    const double cpuAfterProbe = platform::ProcessCpuSeconds();
    if (package.Size() == 0) {
        std::fprintf(stderr, "vcx-fetch: the size of %s is unknown (%s)\n", shownUrl.c_str(),
                     package.remote.failure.c_str());
        return 1;
    }
    package.fileName = FileNameOfUrl(FromUtf8(args.url));
    package.path = TrimTrailingSeparators(FromUtf8(args.folder)) + L"/" + package.fileName;
    const int processors =
        args.connections > 0 ? args.connections : GetInstallPublic()->GetProcessorCount();

    DownloadPlan plan{.options = options, .workers = {}, .totals = {}};
    PlanSegmentsAt(args.url, package.path, package.remote, processors, plan);
    DownloadRun run;
    run.Add(plan);
    run.StartWorkers();
    const auto end = run.Wait(
        std::chrono::milliseconds(500),
        [&args](const CombinedProgress& progress) {
            if (!args.quiet) {
                PrintProgress(progress, false);
            }
        },
        Interrupted);
    run.StopWorkers();
    if (end == DownloadRun::End::Interrupted) {
        std::fprintf(stderr, "\nvcx-fetch: interrupted\n");
        return 130;
    }
    if (end == DownloadRun::End::Failed) {
        std::fprintf(stderr, "\nvcx-fetch: %s\n", run.FirstFailure().reason.c_str());
        return 1;
    }
    if (!args.quiet) {
        PrintProgress(run.Progress(), true);
    }
    const auto downloaded = Clock::now();
    const double cpuAfterDownload = platform::ProcessCpuSeconds();

    // The joined file is held to the probed size and stamped with the remote time.
    PackageFinishing finishing;
    finishing.Expect(package);
    const auto segments = run.TakeJoinList();
    if (!segments) {
        std::fprintf(stderr, "vcx-fetch: %s: the segments were not all complete\n",
                     ToUtf8(package.path).c_str());
        return 1;
    }
    const PackageFinishing::Outcome outcome = finishing.Finish(*segments);
    const auto finished = Clock::now();
    const double cpuAfterMerge = platform::ProcessCpuSeconds();
    if (outcome.refusal.code != 0) {
        std::fprintf(stderr, "vcx-fetch: %s: %s\n", ToUtf8(package.path).c_str(),
                     outcome.refusal.reason.c_str());
        return 1;
    }

    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    const double downloadSeconds = seconds(downloaded - started);
    std::printf(
        "%s: %u bytes, %zu segment(s), download %.3f s (%.1f MiB/s), merge %.3f s; "
        "CPU s: probe %.3f, download %.3f, merge %.3f\n",
        ToUtf8(package.path).c_str(), package.Size(), plan.workers.size(), downloadSeconds,
        package.Size() / 1048576.0 / downloadSeconds, seconds(finished - downloaded),
        cpuAfterProbe - cpuAtStart, cpuAfterDownload - cpuAfterProbe,
        cpuAfterMerge - cpuAfterDownload);
    curl_global_cleanup();
    return 0;
}
