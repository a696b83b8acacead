#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/SegmentPlan.h"

// What a run that ends before the merge leaves beside the package, so that a later run can
// continue its segment files instead of starting over: the remote file it was fetching
// (address, size, modification time, ETag) and the segment plan. The segment files are
// only trusted again when a fresh probe names the very same file.
struct ResumeJournal {
    std::string url;
    std::uint32_t size = 0;
    std::int64_t modified = 0;  // the remote modification time; 0 when none was named
    std::string etag;           // as the server sent it; empty when none was sent
    std::vector<SegmentRange> segments;

    bool operator==(const ResumeJournal&) const = default;
};

std::string FormatResumeJournal(const ResumeJournal& journal);
// nullopt for anything FormatResumeJournal does not write: an unknown version or key, a
// missing or repeated field, a number out of range, segments that do not tile the size.
std::optional<ResumeJournal> ParseResumeJournal(std::string_view text);

// "<targetPath>.resume"
std::wstring ResumeJournalPath(const std::wstring& targetPath);
// The segment file of `range` in a plan whose first segment is `nominal` bytes long, as
// the workers name it.
std::wstring SegmentFilePath(const std::wstring& targetPath, const SegmentRange& range,
                             std::uint32_t nominal);

// Before the workers of a package start (before SetSegment): true when the segment files
// an earlier run left beside `targetPath` can be continued, because its journal describes
// `current` exactly, names a modification time or an ETag to tell versions apart, and no
// segment file is longer than its segment. Otherwise removes those segment files and the
// journal. Either way then records `current` (written to a sibling, then renamed). Each
// decision and its reason go to the installer log.
bool PrepareResume(const std::wstring& targetPath, const ResumeJournal& current);

// Removes the journal and the segment files it names (after the merge, or after a package
// was refused).
void DiscardResume(const std::wstring& targetPath);
