#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "download/DownloadFailureCodes.h"

// Joins the segment files of downloaded packages into the package files on its own thread.
class CFStream {
public:
    // Package file path → segment file path; entries of one package in byte order (the
    // order of insertion is kept among equal keys).
    using MergeList = std::multimap<std::wstring, std::wstring>;
    // Package file path → its last segment path; the keys are the packages handled.
    using MergeResult = std::map<std::wstring, std::wstring>;
    using MergeDoneCallback = std::function<void(const MergeResult&)>;

    static constexpr std::size_t kMergeBlock = 26214400;

    CFStream() = default;
    // Waits for a running merge.
    ~CFStream();
    CFStream(const CFStream&) = delete;
    CFStream& operator=(const CFStream&) = delete;

    // Joins the packages of `list` in ascending order of their paths, deleting a package's
    // segments once all are copied; a package of one segment is renamed into place, not
    // copied. `mergeDone` runs once on the merge thread at the end, with the packages
    // joined: a package that could not be joined (a missing segment, a read or write
    // error) is left out, keeps its segment files, and ends the merge. One merge per object
    // at a time.
    bool StartMerge(const MergeList& list, MergeDoneCallback mergeDone);

private:
    void Merge();
    // Copies the segments of one package into it; false when the merge must stop.
    bool JoinPackage(const std::wstring& package, const std::vector<std::wstring>& segments);

    MergeList mergeList;
    std::thread mergeThread;
    MergeDoneCallback MergeDone;
};

// Whether the merge result holds every package of the list it was given.
bool JoinedEveryPackage(const CFStream::MergeList& list, const CFStream::MergeResult& result);

// The window's joiner, created on first use; a tool or a test joins with one of its own.
CFStream& GetMergeStream();
