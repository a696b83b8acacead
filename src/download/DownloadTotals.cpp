#include "download/DownloadTotals.h"

void DownloadTotals::AddPackage(std::uint32_t size) {
    totalBytes += size;
    packageCount += 1;
    packageWeight = 1.0f / static_cast<float>(packageCount);
}

void DownloadTotals::ClearTotals() {
    packageCount = 0;
    totalBytes = 0;
}

DownloadTotals& GetDownloadTotals() {
    static DownloadTotals totals;
    return totals;
}
