#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "download/DownloadFailureCodes.h"

enum class PackageHashResult {
    NotNamed,  // the configuration named no hash for the package: nothing to check
    Matches,
    Differs,  // also when the file cannot be read
};

// Hashes the package file at `packagePath` when the configuration pinned a SHA-256 for it
// (`expected`, lower-case hex), and writes the outcome to the installer log.
PackageHashResult CheckPackageHash(const std::wstring& packagePath,
                                   const std::optional<std::string>& expected);

// Whether the joined package at `packagePath` is a regular file of exactly `probedSize`
// bytes; a mismatch (or no such file) is written to the installer log.
bool CheckJoinedSize(const std::wstring& packagePath, std::uint64_t probedSize);

// After a package arrived with the wrong bytes: removes it, its segment files
// ("<packagePath>_<index>", as many as there are) and its resume journal, so that the next
// attempt fetches everything again.
void DiscardRefusedPackage(const std::wstring& packagePath);
