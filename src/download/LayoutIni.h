#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// layout.ini: what a layout folder holds, written by `vcx-install --layout` and read by
// every installation that takes packages from a layout. It comes from a file share or a web
// server, so it is outside input: a file name must be a plain name of that folder, every
// value has a length limit, and anything malformed makes the whole file unusable.
//
//   [Layout]
//   config=https://host/app_config/vcx/cx-update-checking.ini
//   packages=2
//   [Package1]
//   file=framework-web-installer.exe
//   address=https://host/packages/framework-web-installer.exe
//   size=123456
//   sha256=<64 hex digits>
//   time=1765000000

inline constexpr const char* kLayoutIniName = "layout.ini";
inline constexpr std::size_t kMaxLayoutIniBytes = 65536;
inline constexpr int kMaxLayoutPackages = 16;
inline constexpr std::size_t kMaxLayoutFileName = 255;
inline constexpr std::size_t kMaxLayoutAddress = 2048;

struct LayoutPackage {
    std::string fileName;  // UTF-8, a plain name (see IsPlainLayoutFileName)
    std::string address;   // the package address it was downloaded from; may be empty
    std::uint32_t size = 0;
    std::string sha256;    // 64 lower-case hex digits
    std::int64_t time = 0;  // the remote modification time, seconds since 1970; 0 unknown
    bool operator==(const LayoutPackage&) const = default;
};

struct LayoutIndex {
    std::string configAddress;  // the remote configuration the layout was made from
    std::vector<LayoutPackage> packages;
    bool operator==(const LayoutIndex&) const = default;
    // The entry for `fileName`, or null.
    const LayoutPackage* Find(std::string_view fileName) const;
};

// Whether `name` may name a file of the layout folder: 1 to kMaxLayoutFileName bytes, not "."
// or "..", no "/", backslash, colon, control character or DEL (so no absolute name, no way
// out of the folder, nothing that forges a log line).
bool IsPlainLayoutFileName(std::string_view name);

// The index of `text`, or nullopt with the cause in `failure` (one line): text over
// kMaxLayoutIniBytes, no [Layout] section, a package count outside 1..kMaxLayoutPackages, a
// missing section, a file name that is not plain, two entries for one file, a size that is
// not 1..4294967295, a hash that is not 64 hex digits, a time that is not a number, or a value
// over its limit.
std::optional<LayoutIndex> ParseLayoutIni(std::string_view text, std::string* failure = nullptr);

// The text of `index` as ParseLayoutIni reads it.
std::string FormatLayoutIni(const LayoutIndex& index);
