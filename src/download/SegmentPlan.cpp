#include "download/SegmentPlan.h"

#include <algorithm>

#include "app/InstallPublic.h"
#include "download/DownloadFile.h"
#include "download/DownloadTotals.h"

std::uint32_t PlannedSegmentSize(std::uint32_t size, int processors) {
    if (size <= kSingleSegmentLimit) {
        return size;
    }
    return size / static_cast<std::uint32_t>(std::max(processors, 1));
}

std::vector<SegmentRange> PlannedSegments(std::uint32_t size, int processors) {
    std::vector<SegmentRange> ranges;
    const std::uint64_t segmentSize = PlannedSegmentSize(size, processors);
    if (segmentSize == 0) {
        return ranges;
    }
    // 64-bit: the end of the last range may pass 4 GiB for a package just below it.
    for (std::uint64_t start = 0; start < size; start += segmentSize) {
        const std::uint64_t length = std::min<std::uint64_t>(segmentSize, size - start);
        ranges.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(length)});
    }
    return ranges;
}

namespace {

// `remote`, when set, is handed to every worker, so none of them probes.
void PlanWorkers(const std::string& url, const std::wstring& targetPath, std::uint32_t size,
                 int processors, const RemoteFileInfo* remote, DownloadPlan& plan,
                 bool continueSegmentFiles) {
    if (size == 0) {
        return;
    }
    plan.totals.AddPackage(size);
    const std::uint32_t segmentSize = PlannedSegmentSize(size, processors);
    for (const SegmentRange& range : PlannedSegments(size, processors)) {
        auto worker = std::make_shared<CDownloadFile>(url, targetPath, plan.options);
        plan.workers.push_back(worker);
        worker->SetSegment(range.start, range.length, segmentSize, continueSegmentFiles);
        if (remote) {
            worker->SetRemoteFile(*remote);
        }
    }
}

}  // namespace

void PlanSegmentsAt(const std::string& url, const std::wstring& targetPath,
                    const RemoteFileInfo& remote, int processors, DownloadPlan& plan,
                    bool continueSegmentFiles) {
    PlanWorkers(url, targetPath, remote.size, processors, &remote, plan, continueSegmentFiles);
}

void PlanSegmentsAt(const std::string& url, const std::wstring& targetPath, std::uint32_t size,
                    int processors, DownloadPlan& plan, bool continueSegmentFiles) {
    PlanWorkers(url, targetPath, size, processors, nullptr, plan, continueSegmentFiles);
}

void PlanSegments(const std::string& url, const std::wstring& fileName, std::uint32_t size,
                  DownloadWorkerList& workers) {
    CInstallPublic* installer = GetInstallPublic();
    DownloadPlan plan{.options = GetTransferOptions(), .workers = {}, .totals = {}};
    PlanSegmentsAt(url, installer->GetDownloadsFolder() + fileName, size,
                   installer->GetProcessorCount(), plan);
    if (!plan.workers.empty()) {
        GetDownloadTotals().AddPackage(size);
    }
    workers.insert(workers.end(), plan.workers.begin(), plan.workers.end());
}
