#include "download/FStream.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/FileHelpers.h"
#include "app/TextConversion.h"
#include "download/PackageWriter.h"
#include "platform/FileDescriptors.h"
#include "platform/FileStatus.h"

CFStream::~CFStream() {
    if (mergeThread.joinable()) {
        mergeThread.join();
    }
}

bool CFStream::StartMerge(const MergeList& list, MergeDoneCallback mergeDone) {
    if (mergeThread.joinable()) {
        mergeThread.join();
    }
    mergeList = list;
    MergeDone = std::move(mergeDone);
    mergeThread = std::thread(&CFStream::Merge, this);
    return true;
}

void CFStream::Merge() {
    MergeResult result;
    for (auto run = mergeList.begin(); run != mergeList.end();) {
        const auto end = mergeList.upper_bound(run->first);
        std::vector<std::wstring> segments;
        for (auto entry = run; entry != end; ++entry) {
            segments.push_back(entry->second);
        }
        if (!JoinPackage(run->first, segments)) {
            break;
        }
        result[run->first] = segments.back();
        run = end;
    }
    MergeDone(result);
}

namespace {

// The first segment, opened without following a link: what is renamed into the package
// must be that very file, never a link or a pipe planted under its name. Open for writing
// too, so a failed join can cut it back to its own length through this descriptor.
struct CheckedSegment {
    platform::UniqueFd fd;
    std::uint64_t length = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

bool CheckSegment(const std::wstring& path, CheckedSegment& segment) {
    segment.fd = platform::OpenRegularFileForUpdate(ToUtf8(path));
    return segment.fd &&
           platform::RegularFileOf(segment.fd.Get(), segment.length, segment.device, segment.inode);
}

// The name now holds the checked file itself (a swap between the check and the rename
// shows as another file).
bool HoldsSegment(const std::wstring& path, const CheckedSegment& segment) {
    const platform::FileStatus status = platform::StatWithoutFollowing(ToUtf8(path));
    return status.regular && status.device == segment.device && status.inode == segment.inode;
}

}  // namespace

// The first segment becomes the package file by a rename, so a package of one segment is
// not copied at all and a larger one copies all but its first segment. A segment is
// deleted only once its bytes are in the package. On a failure (a missing segment, a full
// disk, a segment name that is not a regular file) the merge stops: the package is not
// joined, the first segment gets its own name and length back and the others stay, so
// nothing downloaded is lost.
bool CFStream::JoinPackage(const std::wstring& package, const std::vector<std::wstring>& segments) {
    if (IsFile(package)) {
        RemoveFile(package);
    }
    CheckedSegment first;
    if (!CheckSegment(segments.front(), first)) {
        std::printf("merge: %s is not a regular file\n", ToUtf8(segments.front()).c_str());
        std::fflush(stdout);
        return false;
    }
    bool renamed = std::rename(ToUtf8(segments.front()).c_str(), ToUtf8(package).c_str()) == 0;
    if (renamed && !HoldsSegment(package, first)) {
        // Not what was checked: it is not ours to join, nor to give the segment's name.
        RemoveFile(package);
        std::printf("merge: %s was replaced while being joined\n", ToUtf8(package).c_str());
        std::fflush(stdout);
        return false;
    }
    if (segments.size() == 1) {
        return renamed;
    }
    PackageWriter writer(package, !renamed);
    bool joined = writer.IsOpen();
    std::vector<std::wstring> copied;
    for (std::size_t i = renamed ? 1 : 0; joined && i < segments.size(); ++i) {
        joined = writer.Append(segments[i]) == PackageWriter::Outcome::Appended;
        if (joined) {
            copied.push_back(segments[i]);
        }
    }
    joined = writer.Close() && joined;
    if (!joined) {
        if (renamed) {
            // Through the descriptor of the checked first segment, never by name.
            if (platform::TruncateFile(first.fd.Get(), first.length) &&
                HoldsSegment(package, first)) {
                std::rename(ToUtf8(package).c_str(), ToUtf8(segments.front()).c_str());
            }
        } else {
            RemoveFile(package);
        }
        std::printf("merge: cannot join %s\n", ToUtf8(package).c_str());
        std::fflush(stdout);
        return false;
    }
    for (const auto& segment : copied) {
        RemoveFile(segment);
    }
    return true;
}

bool JoinedEveryPackage(const CFStream::MergeList& list, const CFStream::MergeResult& result) {
    for (const auto& [package, segment] : list) {
        if (result.count(package) == 0) {
            return false;
        }
    }
    return true;
}

CFStream& GetMergeStream() {
    static CFStream stream;
    return stream;
}
