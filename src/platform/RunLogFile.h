#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"

namespace platform {

// A text log that successive runs of a program share: opening it starts a new run and
// drops the oldest ones, appending adds whole lines. Runs of two processes at once never
// lose or interleave lines: appends and the trim exclude each other through a lock file
// beside the log, and an appender whose file was replaced by a trim reopens it.
class RunLogFile {
public:
    // Opens `path` (its folder created with mode 0700 when missing, the file with 0600),
    // keeps the last `keptRuns - 1` earlier runs, and appends `firstLine`, which must start
    // with `runMarker`: a run is the lines from one line starting with `runMarker` to the
    // next. Lines before the first marker count as one run. nullopt when the folder or the
    // file cannot be made or opened.
    static std::optional<RunLogFile> Open(const std::filesystem::path& path,
                                          std::string_view runMarker, int keptRuns,
                                          std::string_view firstLine);

    RunLogFile(RunLogFile&&) noexcept = default;
    RunLogFile& operator=(RunLogFile&&) noexcept = default;

    // Appends `line` and a line break with one write. False when the write failed.
    bool Append(std::string_view line);

    const std::filesystem::path& Path() const { return path_; }

private:
    RunLogFile(std::filesystem::path path, UniqueFd lock, UniqueFd file);
    bool ReopenIfReplaced();

    std::filesystem::path path_;
    UniqueFd lock_;
    UniqueFd file_;
};

// The text of the last `keptRuns` runs of `log` (see RunLogFile::Open); the whole text
// when it holds no more. Exposed for its tests.
std::string_view LastRuns(std::string_view log, std::string_view runMarker, int keptRuns);

// The local time as "YYYY-MM-DD hh:mm:ss.mmm".
std::string LocalTimeStamp();

// The folder for a user's state that outlives a run: $XDG_STATE_HOME when it names an
// absolute folder, else ~/.local/state.
std::filesystem::path UserStateFolder();

// This process's id, for log lines that tell concurrent runs apart.
long CurrentProcessId();

}  // namespace platform
