#pragma once

#include <cstdint>

// The byte total and package count of the current download, by which the workflow weighs
// each worker's share and estimates the remaining time. Written while the plan is made,
// before any worker starts, and only read afterwards: no lock.
class DownloadTotals {
public:
    void AddPackage(std::uint32_t size);
    // The weight keeps its value until the next AddPackage.
    void ClearTotals();

    std::uint32_t GetTotalBytes() const { return totalBytes; }
    int GetPackageCount() const { return packageCount; }
    // 1 / the number of packages; 1.0 before the first package.
    float GetPackageWeight() const { return packageWeight; }

private:
    std::uint32_t totalBytes = 0;
    int packageCount = 0;
    float packageWeight = 1.0f;
};

// The window's totals, which its manager weighs the progress by; a run of a tool or a test
// has its own.
DownloadTotals& GetDownloadTotals();
