#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reading of Windows-style ini ("profile") files, UTF-8 text with LF or CR LF lines.
namespace platform {

// The entries of section `section` (names compare without regard to ASCII case) as they
// stand in the file, one "key=value" text per line, leading and trailing blanks removed,
// empty lines and ";" comments left out. A leading UTF-8 byte-order mark is skipped.
// Empty when the file or the section is missing.
std::vector<std::string> ReadProfileSection(const std::string& path, const std::string& section);
// The same for ini text already in memory (a file read with a size cap, a fetched body).
std::vector<std::string> ReadProfileSectionText(std::string_view text, const std::string& section);

}  // namespace platform
