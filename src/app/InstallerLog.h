#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The installer's log: what each layer found and decided during one run, so that a failed
// run can be explained afterwards. Each run appends to
// $XDG_STATE_HOME/veltrano-corvexa/online-installer.log (default ~/.local/state/...); the
// last five runs are kept. Lines carry paths, addresses without their user name, password
// or query, sizes, times, hashes and results, never a secret. Any thread may write.
namespace installer_log {

inline constexpr int kKeptRuns = 5;
// One run writes at most this much; past it one line says so and later lines only reach
// the echo. A server that drips or a loop that retries cannot fill the disk.
inline constexpr std::size_t kMaxRunBytes = 1024 * 1024;
inline constexpr std::string_view kRunMarker = "=== run ";

std::filesystem::path LogPath();

// Starts this run's part of the log, headed by a line naming `program` and the process.
// Until a run is begun (and when the log cannot be opened) lines only reach the echo. A
// second call starts another run. False when the log cannot be opened or is refused (a link,
// FIFO or device in its place, a file or folder of another user, a folder others may write
// to: see platform/OwnedPath.h); then one line on the standard error says why, and the
// program goes on without it.
bool BeginRun(std::string_view program);
// Closes the log; later lines only reach the echo.
void EndRun();

// Hands every later line to `echo` as well, as written to the log (the tools' --verbose
// prints them on standard error); an empty function stops that.
void SetEcho(std::function<void(std::string_view line)> echo);

// SetEcho onto the standard error stream: what the tools' --verbose shows.
void EchoToStandardError();

// Writes "<local time> <topic>: <text>". Line breaks and other control characters in
// `text` become spaces, so a value from outside cannot forge a line. A line equal to the one
// before (topic and text) is held back and counted; the next other line, or the end of the
// run, first writes "<topic>: … repeated N more times" (or the line itself when it came
// once more).
void Write(std::string_view topic, std::string_view text);

// `text` with every control character (C0, DEL and the C1 range U+0080..U+009F) turned into a
// space: what the log writes, and what a terminal is shown of a string from outside, so that
// no value can forge a line or send a terminal a command.
std::string Printable(std::string_view text);

// `url` without the user name, password and query, for log lines.
std::string LoggableUrl(std::string_view url);

// `argv` as one line a reader can paste into a shell: an argument holding anything but
// letters, digits and -_./=:,+@% goes between single quotes. For reading only: programs
// are always started from their argument vector, never through a shell.
std::string ReadableCommandLine(const std::vector<std::string>& argv);

}  // namespace installer_log
