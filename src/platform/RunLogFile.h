#pragma once

#include <cstddef>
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
//
// The log may live in a folder that a user other than the caller controls (root run with a
// user's HOME): every folder, the log and its lock are opened as OpenOwnedFolder and
// OpenOwnedFile require, the earlier runs are read through the checked descriptor with a cap,
// and one run writes at most `maxRunBytes`.
class RunLogFile {
public:
    struct Limits {
        int keptRuns = 5;                         // this run and the earlier ones kept
        std::size_t maxRunBytes = 1024 * 1024;    // past it one line says so, then nothing
    };

    // Opens `path` (missing folders made with mode 0700, the file with 0600), keeps the last
    // `keptRuns - 1` earlier runs, and appends `firstLine`, which must start with `runMarker`:
    // a run is the lines from one line starting with `runMarker` to the next. Lines before the
    // first marker count as one run. nullopt when a folder or the file is refused or cannot be
    // made, opened or written, with the cause in one line in `why`.
    static std::optional<RunLogFile> Open(const std::filesystem::path& path,
                                          std::string_view runMarker, Limits limits,
                                          std::string_view firstLine, std::string* why = nullptr);

    RunLogFile(RunLogFile&&) noexcept = default;
    RunLogFile& operator=(RunLogFile&&) noexcept = default;

    // Appends `line` and a line break with one write. A line that would take the run past
    // its limit is replaced by one line saying the log is full, and later lines are dropped
    // (which is no failure). False when the write failed.
    bool Append(std::string_view line);

    const std::filesystem::path& Path() const { return path_; }

private:
    RunLogFile(std::filesystem::path path, UniqueFd folder, UniqueFd lock, UniqueFd file,
               std::size_t maxRunBytes);
    bool ReopenIfReplaced();
    bool Write(std::string_view line);

    std::filesystem::path path_;
    UniqueFd folder_;
    UniqueFd lock_;
    UniqueFd file_;
    std::size_t maxRunBytes_ = 0;
    std::size_t runBytes_ = 0;
    bool full_ = false;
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
