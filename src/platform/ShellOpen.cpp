#include "platform/ShellOpen.h"

#include <vector>

#include "platform/CommandLine.h"

namespace platform {
namespace {

bool IsWebAddress(const std::string& target) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (target.size() < prefix.size()) {
            return false;
        }
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            const char c = target[i];
            if (((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c) != prefix[i]) {
                return false;
            }
        }
        return true;
    };
    return startsWithNoCase("http://") || startsWithNoCase("https://");
}

}  // namespace

std::vector<std::string> ArgumentVector(const std::string& file, const std::string& parameters) {
    std::vector<std::string> argv{file};
    for (auto& argument : SplitArguments(parameters)) {
        argv.push_back(std::move(argument));
    }
    return argv;
}

bool ShellOpen(const std::string& target, const std::string& parameters,
               const std::string& workingFolder) {
    if (target.empty()) {
        return false;
    }
    SpawnOptions options;
    options.newSession = true;
    if (IsWebAddress(target)) {
        // The address is one argument of its own: nothing in it reaches a shell.
        options.hidden = true;
        options.searchPath = true;
        return Process::Spawn({"xdg-open", target}, options).has_value();
    }
    options.workingFolder = workingFolder;
    return Process::Spawn(ArgumentVector(target, parameters), options).has_value();
}

std::optional<Process> ShellExecuteWithProcess(const std::string& file,
                                               const std::string& parameters,
                                               const std::string& workingFolder, bool hidden) {
    if (file.empty()) {
        return std::nullopt;
    }
    SpawnOptions options;
    options.hidden = hidden;
    options.workingFolder = workingFolder;
    return Process::Spawn(ArgumentVector(file, parameters), options);
}

}  // namespace platform
