#pragma once

#include <boost/signals2/signal.hpp>
#include <cstdint>
#include <map>
#include <string>

#include "download/DownloadInfo.h"

// The vocabulary between the worker threads and the download window.

enum E_MSG_STEP : std::int32_t {
    MSG_STEP_DOWNLOAD = 1,  // stage: all packages downloaded and joined; failure: a segment gave up
    MSG_STEP_INSTALL_OK = 2,    // stage: installers ran and the installed program exists
    MSG_STEP_INSTALL_FAIL = 3,  // stage: installers ran but the installed program is missing
    MSG_STEP_MERGE = 4,         // stage: every segment finished; joining starts
};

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
