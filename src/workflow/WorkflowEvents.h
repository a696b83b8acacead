#pragma once

#include <boost/signals2/signal.hpp>
#include <cstdint>
#include <map>
#include <string>

// The vocabulary between the worker threads and the download window.

enum E_MSG_STEP : std::int32_t {
    MSG_STEP_DOWNLOAD = 1,      // stage: all packages downloaded and joined; failure: a segment gave up
    MSG_STEP_INSTALL_OK = 2,    // stage: installers ran and the installed program exists
    MSG_STEP_INSTALL_FAIL = 3,  // stage: installers ran but the installed program is missing
    MSG_STEP_MERGE = 4,         // stage: every segment finished; joining starts
};

// A progress record. Records of a segment download carry its address and index; the
// manager's records carry neither. Strings of 8 bits hold UTF-8.
struct _tagDownloadInfo {
    std::string source;
    std::wstring label;
    double percent = 0.0;
    std::string speedText;
    std::string remainingText;
    std::int32_t segmentIndex = 0;
    std::int32_t phase = 0;  // see kPhaseDownloading, kPhaseInstalling
};

inline constexpr std::int32_t kPhaseDownloading = 1;
inline constexpr std::int32_t kPhaseInstalling = 2;

// What the workflow manager reports through GetPhase.
enum ManagerPhase : std::int32_t {
    MANAGER_PHASE_DOWNLOADING = 1,
    MANAGER_PHASE_INSTALLING = 2,
    MANAGER_PHASE_IDLE = 3,
    MANAGER_PHASE_JOINING = 4,
    MANAGER_PHASE_FINISHED = 5,
};

using PackageFileMap = std::map<std::wstring, std::wstring>;

// Subscribers run on the publishing worker thread, in connection order; they must only hand
// the event over to the window (Boost.Signals2 keeps concurrent publishing safe).
using ProgressSignal = boost::signals2::signal<void(const _tagDownloadInfo&)>;
using StageSignal = boost::signals2::signal<void(const PackageFileMap&, const E_MSG_STEP&)>;
using FailureSignal = boost::signals2::signal<void(const std::int32_t&, const E_MSG_STEP&)>;

// Private window messages by which the download window moves an event onto its own thread.
inline constexpr unsigned kWmUser = 0x400;
inline constexpr unsigned WM_WORKFLOW_PROGRESS = kWmUser + 101;  // 1125
inline constexpr unsigned WM_WORKFLOW_STAGE = kWmUser + 102;     // 1126
inline constexpr unsigned WM_WORKFLOW_FAILURE = kWmUser + 103;   // 1127
