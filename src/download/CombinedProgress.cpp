#include "download/CombinedProgress.h"

#include <vector>

#include "download/DownloadFile.h"

CombinedProgress CombineProgress(std::span<const WorkerProgress> readings, std::uint32_t totalBytes,
                                 float packageWeight) {
    CombinedProgress sum;
    for (const WorkerProgress& reading : readings) {
        sum.percent += packageWeight * reading.percent;
        sum.speed += reading.speed;
        sum.stored += reading.stored;
    }
    if (sum.speed > 0.0 && totalBytes > sum.stored) {
        sum.remainingSeconds = (totalBytes - sum.stored) / sum.speed;
    }
    return sum;
}

CombinedProgress SumWorkerProgress(const DownloadWorkerList& workers,
                                   const DownloadTotals& totals) {
    std::vector<WorkerProgress> readings(workers.size());
    for (std::size_t i = 0; i < workers.size(); ++i) {
        workers[i]->GetProgress(readings[i].percent, readings[i].speed, readings[i].stored);
    }
    return CombineProgress(readings, totals.GetTotalBytes(), totals.GetPackageWeight());
}
