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
    // The last line's topic and text, and how often it came again since it was written: a
    // line repeated in a row is written once, then one line with the count.
    std::string lastText;
    std::string lastTopic;
    std::size_t repeats = 0;
};

LogState& State() {
    static LogState state;
    return state;
}

void Emit(LogState& state, const std::string& line) {
    if (state.file) {
        state.file->Append(line);
    }
    if (state.echo) {
        state.echo(line);
    }
}

// Writes the count of the repeats held back, if any. The caller holds the lock.
void FlushRepeats(LogState& state) {
    if (state.repeats == 0) {
        return;
    }
    const std::string line =
        platform::LocalTimeStamp() + " " + state.lastTopic + ": " +
        (state.repeats == 1 ? state.lastText
                            : "\u2026 repeated " + std::to_string(state.repeats) + " more times");
    state.repeats = 0;
    Emit(state, line);
}

void ForgetLastLine(LogState& state) {
    FlushRepeats(state);
    state.lastTopic.clear();
    state.lastText.clear();
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xc2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9f;
        if (c1) {
            // U+0080..U+009F: terminals take some of them (CSI) as the start of a command.
            ++i;
            line += ' ';
        } else if (c < 0x20 || c == 0x7f) {
            line += ' ';
        } else {
            line += static_cast<char>(c);
        }
    }
    return line;
}

std::filesystem::path LogPath() {
    return platform::UserStateFolder() / "veltrano-corvexa" / "online-installer.log";
}

bool BeginRun(std::string_view program) {
    const std::string header = std::string(kRunMarker) + platform::LocalTimeStamp() + " " +
                               Printable(program) + " pid " +
                               std::to_string(platform::CurrentProcessId()) + " ===";
    std::string why;
    auto file = platform::RunLogFile::Open(LogPath(), kRunMarker, {kKeptRuns, kMaxRunBytes},
                                           header, &why);
    if (!file) {
        // The installation goes on without a log; the user learns why it has none.
        std::fprintf(stderr, "installer log not kept: %s\n", Printable(why).c_str());
    }
    auto& state = State();
    std::lock_guard hold(state.lock);
    ForgetLastLine(state);
    state.file = std::move(file);
    return state.file.has_value();
}

void EndRun() {
    auto& state = State();
    std::lock_guard hold(state.lock);
    ForgetLastLine(state);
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
    std::string shownTopic = Printable(topic);
    std::string shownText = Printable(text);
    auto& state = State();
    std::lock_guard hold(state.lock);
    if (shownTopic == state.lastTopic && shownText == state.lastText) {
        ++state.repeats;
        return;
    }
    FlushRepeats(state);
    Emit(state, platform::LocalTimeStamp() + " " + shownTopic + ": " + shownText);
    state.lastTopic = std::move(shownTopic);
    state.lastText = std::move(shownText);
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
