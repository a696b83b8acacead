#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The size of the regular file `path`, looked at through one descriptor that never follows
// a symbolic link and never waits on a FIFO; nullopt for anything else.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);

}  // namespace platform
