#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "download/PackageLock.h"
#include "download/PackageSpec.h"
#include "download/SegmentPlan.h"
#include "workflow/MsgManager.h"
#include "workflow/RemoteConfig.h"

// Whether a file name taken from a package address may name a file of the Downloads
// folder: not empty, not "." or "..", and without "/", backslash, colon or NUL. A name that
// fails makes the package unavailable, so nothing is ever written outside that folder.
bool IsSafePackageFileName(std::wstring_view fileName);

// What the configuration handler decided.
struct PackageChoice {
    bool available = false;              // every wanted package can be installed
    std::string reason;                  // why not, one line for a log or a terminal
    // Without the configuration server, a package of the layout is missing or refused: the
    // reason names it.
    bool layoutRefused = false;
    std::vector<PackageSpec> complete;    // packages already on disk, in install order
    std::vector<PackageSpec> toDownload;  // the others, in install order
    DownloadWorkerList workers;           // the segment downloads of toDownload
    DownloadTotals totals;                // their sizes, which their progress is weighed by
    // The locks of every chosen package, held by the run from StartChosenPackages on.
    std::shared_ptr<PackageLocks> locks;
    bool AllPresent() const { return workers.empty(); }
};

// Picks the packages from the remote configuration: the framework package first when
// `frameworkNeeded`, then the product package, each the first address (in map order) that holds the
// name fragment of Config.ini. A verified file found by LocalPackages (a layout, beside the
// program, or complete in Downloads) is listed as complete; any other is planned in segments for
// `processors` processors (0: this machine's), its workers starting from `options`, and added to
// the choice's totals, continuing the segment files of an earlier run only when its resume journal
// names the size, time and ETag the probe gave (see PrepareResume). An empty map, a missing entry,
// a size of 0, an unsafe file name, or two packages whose files would collide in the Downloads
// folder (one file name, or one named as the other's segment file "<name>_<n>", journal
// "<name>.resume" or lock "<name>.lock") makes the choice unavailable, with the cause logged, no
// worker and empty totals, before anything is written; so does a package another installation holds
// locked (see PackageLocks): every wanted package is locked before its files are touched. Call it
// on the thread that got the configuration, after the fetch (it reads the remote times the probes
// recorded).
// An empty `config` (no configuration arrived) is answered from a layout when one is set.
PackageChoice ChoosePackages(const ConfigResult& config, bool frameworkNeeded, int processors = 0,
                             const TransferOptions& options = {});
// The window's choice: the framework check of this machine and the process's transfer options.
PackageChoice ChoosePackages(const ConfigResult& config);

// Starts the installation the choice describes: hands the package locks and the packages to
// download (what their joined files must be) to the manager, queues the complete packages; then, when
// nothing is to be downloaded, Start and StartInstallers; otherwise registers every worker and
// the plan's totals, Start, and only then starts the workers, so that an early finish or failure finds the
// whole plan registered and the handlers connected.
void StartChosenPackages(CMsgManager& manager, const PackageChoice& choice,
                         CMsgManager::ProgressHandler progress, CMsgManager::StageHandler stage,
                         CMsgManager::FailureHandler failure, const std::wstring& configUrl);
