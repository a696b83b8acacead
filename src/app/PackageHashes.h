#pragma once

#include <map>
#include <optional>
#include <string>

// The SHA-256 the remote configuration names for each package, by the package's file
// name, in lower-case hex (see ParsePackageSha256). Set when the configuration arrives,
// read by the reuse check and after the merge; any thread.
void SetExpectedSha256(const std::wstring& fileName, const std::string& sha256);
// nullopt when the configuration named no hash for the file.
std::optional<std::string> GetExpectedSha256(const std::wstring& fileName);
// Forgets every hash.
void ClearExpectedSha256();

// File name → lower-case hex SHA-256, as one configuration names them.
using ExpectedSha256Table = std::map<std::wstring, std::string>;
// Puts the hashes of a newly parsed configuration in place of the old ones, in one step: a
// configuration replaces the old one whole, and only once it has arrived and parsed (a fetch
// that fails must not leave the packages without their pins).
void ReplaceExpectedSha256(ExpectedSha256Table table);
