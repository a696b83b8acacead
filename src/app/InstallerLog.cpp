#include "app/InstallerLog.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include "platform/RunLogFile.h"

namespace installer_log {

namespace {

struct LogState {
    std::mutex lock;
    std::optional<platform::RunLogFile> file;
    std::function<void(std::string_view)> echo;
};

LogState& State() {
    static LogState state;
    return state;
}

std::string Printable(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = ' ';
        }
    }
    return line;
}

}  // namespace

std::filesystem::path LogPath() {
    return platform::UserStateFolder() / "veltrano-corvexa" / "online-installer.log";
}

bool BeginRun(std::string_view program) {
    const std::string header = std::string(kRunMarker) + platform::LocalTimeStamp() + " " +
                               Printable(program) + " pid " +
                               std::to_string(platform::CurrentProcessId()) + " ===";
    auto file = platform::RunLogFile::Open(LogPath(), kRunMarker, kKeptRuns, header);
    auto& state = State();
    std::lock_guard hold(state.lock);
    state.file = std::move(file);
    return state.file.has_value();
}

void EndRun() {
    auto& state = State();
    std::lock_guard hold(state.lock);
    state.file.reset();
}

void SetEcho(std::function<void(std::string_view line)> echo) {
    auto& state = State();
    std::lock_guard hold(state.lock);
    state.echo = std::move(echo);
}

void EchoToStandardError() {
    SetEcho([](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    });
}

void Write(std::string_view topic, std::string_view text) {
    const std::string line =
        platform::LocalTimeStamp() + " " + Printable(topic) + ": " + Printable(text);
    auto& state = State();
    std::lock_guard hold(state.lock);
    if (state.file) {
        state.file->Append(line);
    }
    if (state.echo) {
        state.echo(line);
    }
}

std::string LoggableUrl(std::string_view url) {
    std::string_view rest = url;
    std::string result;
    if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
        result.append(rest.substr(0, scheme + 3));
        rest.remove_prefix(scheme + 3);
    }
    const auto authorityEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, authorityEnd);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        rest.remove_prefix(at + 1);
    }
    const auto queryStart = rest.find_first_of("?#");
    result.append(rest.substr(0, queryStart));
    return Printable(result);
}

std::string ReadableCommandLine(const std::vector<std::string>& argv) {
    constexpr std::string_view kPlain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./=:,+@%";
    std::string line;
    for (const std::string& argument : argv) {
        if (!line.empty()) {
            line += ' ';
        }
        if (!argument.empty() && argument.find_first_not_of(kPlain) == std::string::npos) {
            line += argument;
            continue;
        }
        line += '\'';
        for (const char c : argument) {
            line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        line += '\'';
    }
    return line;
}

}  // namespace installer_log
