#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "download/DownloadTotals.h"
#include "download/RemoteProbe.h"
#include "download/TransferOptions.h"

class CDownloadFile;

using DownloadWorkerList = std::vector<std::shared_ptr<CDownloadFile>>;

// The segment workers of one download and the totals their progress is weighed against,
// planned together; the workers start from `options`.
struct DownloadPlan {
    TransferOptions options;
    DownloadWorkerList workers;
    DownloadTotals totals;
};

// Up to this size a package is fetched in one range, whatever the machine.
inline constexpr std::uint32_t kSingleSegmentLimit = 104857600;

struct SegmentRange {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    bool operator==(const SegmentRange&) const = default;
};

// The nominal segment size of a package of `size` bytes on a machine of `processors`
// processors: the size itself up to kSingleSegmentLimit, else size / processors.
std::uint32_t PlannedSegmentSize(std::uint32_t size, int processors);

// The ranges of the plan: equal segments of the nominal size, then one shorter segment
// with the remainder when there is one. Empty for size 0.
std::vector<SegmentRange> PlannedSegments(std::uint32_t size, int processors);

// The window's plan: adds the package to the process-wide download totals and appends one
// worker per segment (starting from the process's transfer options) to `workers`, for the
// package file `fileName` in the Downloads folder, split by the number of processors of this
// machine. A package of unknown size (0) is not planned.
void PlanSegments(const std::string& url, const std::wstring& fileName, std::uint32_t size,
                  DownloadWorkerList& workers);

// Adds the package to the plan's totals and one worker per segment to its workers, for a
// package file path and a processor count chosen by the caller. With
// `continueSegmentFiles` the workers keep the segment files an earlier run left (only when
// PrepareResume vouched for them).
void PlanSegmentsAt(const std::string& url, const std::wstring& targetPath, std::uint32_t size,
                    int processors, DownloadPlan& plan, bool continueSegmentFiles = false);

// The same for a probed file: the workers take its size and version from the probe and
// never probe themselves, so every segment comes from the version that was planned.
void PlanSegmentsAt(const std::string& url, const std::wstring& targetPath,
                    const RemoteFileInfo& remote, int processors, DownloadPlan& plan,
                    bool continueSegmentFiles = false);
