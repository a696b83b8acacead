#pragma once

#include <cstdint>
#include <span>

#include "download/DownloadTotals.h"
#include "download/SegmentPlan.h"

// The progress of a whole download, summed over its segment workers: what the installer
// shows while it downloads, and what vcx-fetch prints.
struct CombinedProgress {
    double percent = 0.0;           // share of all packages, 0 to 100
    double speed = 0.0;             // bytes per second, all workers together
    std::uint32_t stored = 0;       // bytes stored by all workers
    double remainingSeconds = 0.0;  // at the current speed; 0 when nothing moves
};

// One worker's reading, as CDownloadFile::GetProgress hands it out.
struct WorkerProgress {
    double percent = 0.0;  // of its package
    double speed = 0.0;
    std::uint32_t stored = 0;
};

// Each worker's percent counts with `packageWeight` (1 / the number of packages), speeds and
// stored bytes add up, and the remaining time is the bytes still missing of `totalBytes` at
// the summed speed. No speed, or as many bytes stored as the totals name (or more), gives a
// remaining time of 0, never a division by zero or a wrapped difference.
CombinedProgress CombineProgress(std::span<const WorkerProgress> readings, std::uint32_t totalBytes,
                                 float packageWeight);

// Reads every worker once (GetProgress, outputs zeroed first, so a worker with nothing new
// adds nothing) and combines the readings against `totals`. Any thread, but one caller at a
// time per worker (GetProgress keeps the last percent), and the list must not change
// meanwhile: the caller holds the lock that guards it.
CombinedProgress SumWorkerProgress(const DownloadWorkerList& workers,
                                   const DownloadTotals& totals);
