#include "platform/RunLogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "platform/FileDescriptors.h"
#include "platform/Folders.h"
#include "platform/OwnedPath.h"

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

// Room beyond the runs' limits when an earlier log is read: the "log full" lines.
constexpr std::size_t kReadSlack = 64 * 1024;

// Replaces `name` of `folder` by `bytes` through a new file renamed over it, all inside the
// checked folder, so that concurrent readers see the old or the new text, never a mix.
bool ReplaceInFolder(int folder, const std::string& name, std::string_view bytes) {
    std::random_device entropy;
    const std::string temp =
        "." + name + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(entropy());
    UniqueFd fd(::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                         kLogMode));
    if (!fd) {
        return false;
    }
    bool ok = WriteAllBytes(fd.Get(), bytes.data(), bytes.size());
    ok = fd.Close() && ok;
    if (ok) {
        ok = ::renameat(folder, temp.c_str(), folder, name.c_str()) == 0;
    }
    if (!ok) {
        ::unlinkat(folder, temp.c_str(), 0);
    }
    return ok;
}

// The text kept of an earlier log read from its end: a first line cut by the cap is dropped.
std::string_view WholeLines(std::string_view text, bool headCut) {
    if (!headCut) {
        return text;
    }
    const std::size_t lineBreak = text.find('\n');
    return lineBreak == std::string_view::npos ? std::string_view() : text.substr(lineBreak + 1);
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

RunLogFile::RunLogFile(std::filesystem::path path, UniqueFd folder, UniqueFd lock, UniqueFd file,
                       std::size_t maxRunBytes)
    : path_(std::move(path)),
      folder_(std::move(folder)),
      lock_(std::move(lock)),
      file_(std::move(file)),
      maxRunBytes_(maxRunBytes) {}

std::optional<RunLogFile> RunLogFile::Open(const std::filesystem::path& path,
                                           std::string_view runMarker, Limits limits,
                                           std::string_view firstLine, std::string* why) {
    std::string cause;
    const auto refuse = [&](std::string reason) -> std::optional<RunLogFile> {
        if (why) {
            *why = std::move(reason);
        }
        return std::nullopt;
    };
    UniqueFd folder = OpenOwnedFolder(path.parent_path(), true, cause);
    if (!folder) {
        return refuse(cause);
    }
    const std::string name = path.filename().string();
    UniqueFd lock = OpenOwnedFile(folder.Get(), name + ".lock", kLogMode, path.string() + ".lock",
                                  cause);
    if (!lock) {
        return refuse(cause);
    }
    UniqueFd file;
    {
        const FileLockHold exclusive(lock.Get(), LOCK_EX);
        file = OpenOwnedFile(folder.Get(), name, kLogMode, path.string(), cause);
        if (!file) {
            return refuse(cause);
        }
        const std::size_t cap =
            static_cast<std::size_t>(std::max(limits.keptRuns, 1)) * limits.maxRunBytes + kReadSlack;
        struct stat info {};
        const auto text = ReadTail(file.Get(), cap);
        if (!text || ::fstat(file.Get(), &info) != 0) {
            return refuse(path.string() + ": cannot be read");
        }
        const bool headCut = static_cast<std::size_t>(info.st_size) > text->size();
        const std::string_view kept =
            LastRuns(WholeLines(*text, headCut), runMarker, limits.keptRuns - 1);
        if (headCut || kept.size() != text->size()) {
            if (!ReplaceInFolder(folder.Get(), name, kept)) {
                return refuse(path.string() + ": the earlier runs cannot be trimmed");
            }
            file = OpenOwnedFile(folder.Get(), name, kLogMode, path.string(), cause);
            if (!file) {
                return refuse(cause);
            }
        }
    }
    RunLogFile log(path, std::move(folder), std::move(lock), std::move(file), limits.maxRunBytes);
    if (!log.Append(firstLine)) {
        return refuse(path.string() + ": cannot be written");
    }
    return log;
}

bool RunLogFile::ReopenIfReplaced() {
    const std::string name = path_.filename().string();
    struct stat held {};
    struct stat named {};
    if (::fstat(file_.Get(), &held) == 0 &&
        ::fstatat(folder_.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
        return true;
    }
    std::string cause;
    UniqueFd reopened = OpenOwnedFile(folder_.Get(), name, kLogMode, path_.string(), cause);
    if (!reopened) {
        return false;
    }
    file_ = std::move(reopened);
    return true;
}

bool RunLogFile::Append(std::string_view line) {
    if (full_) {
        return true;
    }
    if (runBytes_ + line.size() + 1 > maxRunBytes_) {
        full_ = true;
        return Write("... this run's log reached " + std::to_string(maxRunBytes_) +
                     " bytes; later lines are left out");
    }
    runBytes_ += line.size() + 1;
    return Write(line);
}

bool RunLogFile::Write(std::string_view line) {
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
