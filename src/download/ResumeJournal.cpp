#include "download/ResumeJournal.h"

#include <charconv>
#include <filesystem>
#include <map>

#include "app/FileHelpers.h"
#include "app/InstallerLog.h"
#include "app/TextConversion.h"
#include "platform/AtomicFile.h"
#include "platform/FileDescriptors.h"
#include "platform/FileStatus.h"

namespace {

constexpr std::string_view kHeader = "vcx-resume 1";
// A package is at most 4 GiB and a plan has one segment a processor.
constexpr std::size_t kMaxSegments = 4096;
// Far more than a journal of kMaxSegments lines takes; a larger file is not ours.
constexpr std::size_t kMaxJournalBytes = 1 << 20;

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() &&
           text.front() != '-';
}

bool ParseSegment(std::string_view text, SegmentRange& range) {
    const auto space = text.find(' ');
    return space != std::string_view::npos && ParseNumber(text.substr(0, space), range.start) &&
           ParseNumber(text.substr(space + 1), range.length) && range.length > 0;
}

// The segments follow each other from 0 and end at the size.
bool TilesTheSize(const ResumeJournal& journal) {
    std::uint64_t next = 0;
    for (const auto& range : journal.segments) {
        if (range.start != next) {
            return false;
        }
        next += range.length;
    }
    return !journal.segments.empty() && next == journal.size;
}

std::uint32_t NominalSize(const ResumeJournal& journal) {
    return journal.segments.empty() ? 0 : journal.segments.front().length;
}

void RemoveSegmentFiles(const std::wstring& targetPath, const ResumeJournal& journal) {
    for (const auto& range : journal.segments) {
        RemoveFile(SegmentFilePath(targetPath, range, NominalSize(journal)));
    }
}

// Empty when the kept segment files can be continued, else why not.
std::string WhyNotResumable(const std::wstring& targetPath, const ResumeJournal& kept,
                            const ResumeJournal& current) {
    if (kept.url != current.url) {
        return "another address";
    }
    if (kept.size != current.size) {
        return "the size changed";
    }
    if (kept.modified != current.modified) {
        return "the modification time changed";
    }
    if (kept.etag != current.etag) {
        return "the ETag changed";
    }
    if (current.modified == 0 && current.etag.empty()) {
        return "the server names neither a modification time nor an ETag";
    }
    if (kept.segments != current.segments) {
        return "another segment plan";
    }
    // Measured without following links: a link put in a segment's place after a killed
    // run must never pass for downloaded bytes.
    for (const auto& range : kept.segments) {
        const auto path = ToUtf8(SegmentFilePath(targetPath, range, NominalSize(kept)));
        const platform::FileStatus status = platform::StatWithoutFollowing(path);
        if (status.exists && !status.regular) {
            return "a segment file is not a regular file";
        }
        if (status.exists && status.size > range.length) {
            return "a segment file is longer than its segment";
        }
    }
    return {};
}

}  // namespace

std::string FormatResumeJournal(const ResumeJournal& journal) {
    std::string text(kHeader);
    text += "\nurl " + journal.url + "\nsize " + std::to_string(journal.size) + "\nmodified " +
            std::to_string(journal.modified) + "\netag " + journal.etag + "\n";
    for (const auto& range : journal.segments) {
        text +=
            "segment " + std::to_string(range.start) + " " + std::to_string(range.length) + "\n";
    }
    return text;
}

std::optional<ResumeJournal> ParseResumeJournal(std::string_view text) {
    ResumeJournal journal;
    std::map<std::string_view, int> seen;
    bool first = true;
    while (!text.empty()) {
        const auto lineEnd = text.find('\n');
        if (lineEnd == std::string_view::npos) {
            return std::nullopt;  // cut short
        }
        const std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(lineEnd + 1);
        if (first) {
            if (line != kHeader) {
                return std::nullopt;
            }
            first = false;
            continue;
        }
        const auto space = line.find(' ');
        if (space == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view key = line.substr(0, space);
        const std::string_view value = line.substr(space + 1);
        if (value.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) {
            return std::nullopt;
        }
        bool ok = false;
        if (key == "url") {
            journal.url = value;
            ok = !value.empty();
        } else if (key == "size") {
            ok = ParseNumber(value, journal.size);
        } else if (key == "modified") {
            ok = ParseNumber(value, journal.modified);
        } else if (key == "etag") {
            journal.etag = value;
            ok = true;
        } else if (key == "segment" && journal.segments.size() < kMaxSegments) {
            SegmentRange range;
            ok = ParseSegment(value, range);
            journal.segments.push_back(range);
        }
        if (!ok || (key != "segment" && ++seen[key] > 1)) {
            return std::nullopt;
        }
    }
    if (first || seen.size() != 4 || !TilesTheSize(journal)) {
        return std::nullopt;
    }
    return journal;
}

std::wstring ResumeJournalPath(const std::wstring& targetPath) {
    return targetPath + L".resume";
}

std::wstring SegmentFilePath(const std::wstring& targetPath, const SegmentRange& range,
                             std::uint32_t nominal) {
    const std::uint32_t index = nominal ? range.start / nominal : 0;
    return targetPath + L"_" + std::to_wstring(index);
}

bool PrepareResume(const std::wstring& targetPath, const ResumeJournal& current) {
    const std::string journalPath = ToUtf8(ResumeJournalPath(targetPath));
    const std::string package = ToUtf8(targetPath);
    bool resumable = false;
    if (const auto text = platform::ReadRegularFile(journalPath, kMaxJournalBytes)) {
        const auto kept = ParseResumeJournal(*text);
        const std::string why =
            kept ? WhyNotResumable(targetPath, *kept, current) : "the journal does not parse";
        resumable = why.empty();
        if (resumable) {
            installer_log::Write("resume",
                                 package + ": continuing the segment files of an earlier run");
        } else {
            installer_log::Write(
                "resume", package + ": segment files of an earlier run discarded (" + why + ")");
            if (kept) {
                RemoveSegmentFiles(targetPath, *kept);
            }
        }
    }
    if (!platform::WriteFileAtomically(journalPath, FormatResumeJournal(current), 0600)) {
        installer_log::Write("resume", package + ": the resume journal cannot be written");
    }
    return resumable;
}

void DiscardResume(const std::wstring& targetPath) {
    const std::string journalPath = ToUtf8(ResumeJournalPath(targetPath));
    if (const auto text = platform::ReadRegularFile(journalPath, kMaxJournalBytes)) {
        if (const auto kept = ParseResumeJournal(*text)) {
            RemoveSegmentFiles(targetPath, *kept);
        }
    }
    RemoveFile(ResumeJournalPath(targetPath));
}
