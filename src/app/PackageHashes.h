#pragma once

#include <optional>
#include <string>

// The SHA-256 the remote configuration names for each package, by the package's file
// name, in lower-case hex (see ParsePackageSha256). Set when the configuration arrives,
// read by the reuse check and after the merge; any thread.
void SetExpectedSha256(const std::wstring& fileName, const std::string& sha256);
// nullopt when the configuration named no hash for the file.
std::optional<std::string> GetExpectedSha256(const std::wstring& fileName);
// Forgets every hash (a new configuration replaces the old one whole).
void ClearExpectedSha256();
