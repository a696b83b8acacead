#include "platform/RunLogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileDescriptors.h"
#include "platform/Folders.h"

namespace platform {

namespace {

constexpr mode_t kLogMode = 0600;

// Holds a flock for one scope.
class FileLockHold {
public:
    FileLockHold(int fd, int operation) : fd_(fd) {
        while (::flock(fd_, operation) != 0 && errno == EINTR) {
        }
    }
    ~FileLockHold() { ::flock(fd_, LOCK_UN); }
    FileLockHold(const FileLockHold&) = delete;
    FileLockHold& operator=(const FileLockHold&) = delete;

private:
    int fd_;
};

UniqueFd OpenForAppending(const std::filesystem::path& path) {
    return UniqueFd(
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLogMode));
}

bool MakeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return std::filesystem::is_directory(folder, error);
}

}  // namespace

std::string_view LastRuns(std::string_view log, std::string_view runMarker, int keptRuns) {
    if (keptRuns <= 0) {
        return {};
    }
    std::vector<std::size_t> runStarts;
    for (std::size_t line = 0; line < log.size();) {
        if (log.substr(line).starts_with(runMarker)) {
            runStarts.push_back(line);
        }
        const std::size_t lineBreak = log.find('\n', line);
        line = lineBreak == std::string_view::npos ? log.size() : lineBreak + 1;
    }
    const auto kept = static_cast<std::size_t>(keptRuns);
    if (runStarts.size() <= kept) {
        // Text before the first marker is one more run, the oldest.
        const bool leadingRun = !log.empty() && (runStarts.empty() || runStarts.front() > 0);
        return leadingRun && runStarts.size() == kept ? log.substr(runStarts.front()) : log;
    }
    return log.substr(runStarts[runStarts.size() - kept]);
}

RunLogFile::RunLogFile(std::filesystem::path path, UniqueFd lock, UniqueFd file)
    : path_(std::move(path)), lock_(std::move(lock)), file_(std::move(file)) {}

std::optional<RunLogFile> RunLogFile::Open(const std::filesystem::path& path,
                                           std::string_view runMarker, int keptRuns,
                                           std::string_view firstLine) {
    if (!MakeFolder(path.parent_path())) {
        return std::nullopt;
    }
    const std::filesystem::path lockPath = path.string() + ".lock";
    UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLogMode));
    if (!lock) {
        return std::nullopt;
    }
    {
        const FileLockHold exclusive(lock.Get(), LOCK_EX);
        if (const auto text = ReadWholeFile(path)) {
            const std::string_view kept = LastRuns(*text, runMarker, keptRuns - 1);
            if (kept.size() != text->size() && !WriteFileAtomically(path, kept, kLogMode)) {
                return std::nullopt;
            }
        }
    }
    UniqueFd file = OpenForAppending(path);
    if (!file) {
        return std::nullopt;
    }
    RunLogFile log(path, std::move(lock), std::move(file));
    if (!log.Append(firstLine)) {
        return std::nullopt;
    }
    return log;
}

bool RunLogFile::ReopenIfReplaced() {
    struct stat held {};
    struct stat named {};
    if (::fstat(file_.Get(), &held) == 0 && ::stat(path_.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
        return true;
    }
    UniqueFd reopened = OpenForAppending(path_);
    if (!reopened) {
        return false;
    }
    file_ = std::move(reopened);
    return true;
}

bool RunLogFile::Append(std::string_view line) {
    std::string bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line).push_back('\n');
    const FileLockHold shared(lock_.Get(), LOCK_SH);
    return ReopenIfReplaced() && WriteAllBytes(file_.Get(), bytes.data(), bytes.size());
}

std::string LocalTimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

std::filesystem::path UserStateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/') {
        return state;
    }
    return std::filesystem::path(ProfileFolder()) / ".local" / "state";
}

long CurrentProcessId() {
    return static_cast<long>(::getpid());
}

}  // namespace platform
