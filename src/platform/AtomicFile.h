#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The whole content of a regular file; nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Replaces the file so that readers see either the old or the new content: the bytes go to
// a uniquely named sibling that is then renamed over the target. Mode 0644 unless given.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         unsigned mode = 0644);

}  // namespace platform
