#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The SHA-256 of a file's content as 64 lower-case hex digits, read once from start to end.
// nullopt when the file cannot be opened or read; `error` (when given) then names the
// cause ("cannot open ...: No such file or directory").
std::optional<std::string> FileSha256(const std::filesystem::path& path,
                                      std::string* error = nullptr);

// The same for an open file, read from its first byte to its end without moving its file
// position: the bytes hashed are those of that very file, whatever its name names meanwhile.
std::optional<std::string> DescriptorSha256(int fd, std::string* error = nullptr);

}  // namespace platform
