#include "platform/CommandLine.h"

namespace platform {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Splits from `pos` to the end by the argument rules, appending to `out`.
void SplitFrom(std::string_view text, std::size_t pos, std::vector<std::string>& out) {
    const std::size_t size = text.size();
    while (true) {
        while (pos < size && IsBlank(text[pos])) {
            ++pos;
        }
        if (pos >= size) {
            return;
        }
        std::string argument;
        bool quoted = false;
        while (pos < size && (quoted || !IsBlank(text[pos]))) {
            if (text[pos] == '\\') {
                std::size_t backslashes = 0;
                while (pos < size && text[pos] == '\\') {
                    ++backslashes;
                    ++pos;
                }
                if (pos < size && text[pos] == '"') {
                    argument.append(backslashes / 2, '\\');
                    if (backslashes % 2 == 1) {
                        argument += '"';
                        ++pos;
                    }
                } else {
                    argument.append(backslashes, '\\');
                }
                continue;
            }
            if (text[pos] == '"') {
                if (quoted && pos + 1 < size && text[pos + 1] == '"') {
                    argument += '"';
                    pos += 2;
                } else {
                    quoted = !quoted;
                    ++pos;
                }
                continue;
            }
            argument += text[pos++];
        }
        out.push_back(std::move(argument));
    }
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    const std::size_t size = commandLine.size();
    while (pos < size && IsBlank(commandLine[pos])) {
        ++pos;
    }
    if (pos >= size) {
        return out;
    }
    std::string program;
    if (commandLine[pos] == '"') {
        ++pos;
        while (pos < size && commandLine[pos] != '"') {
            program += commandLine[pos++];
        }
        if (pos < size) {
            ++pos;
        }
    } else {
        while (pos < size && !IsBlank(commandLine[pos])) {
            program += commandLine[pos++];
        }
    }
    out.push_back(std::move(program));
    SplitFrom(commandLine, pos, out);
    return out;
}

std::vector<std::string> SplitArguments(std::string_view parameters) {
    std::vector<std::string> out;
    SplitFrom(parameters, 0, out);
    return out;
}

}  // namespace platform
