#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// File helpers on wide paths. Times are seconds since 1970-01-01 UTC.

bool RemoveFile(std::wstring_view path);
bool PathExists(std::wstring_view path);
// Exists and is not a folder; false when its status cannot be read.
bool IsFile(std::wstring_view path);
// Modification time when IsFile, else 0.
std::int64_t GetFileTime(std::wstring_view path);
// Sets the modification time when IsFile.
bool SetFileTime(std::wstring_view path, std::int64_t time);
// A package earlier downloaded is complete when it is a regular file (not a link) whose size
// and modification time equal the remote ones exactly.
bool IsCompleteFile(std::wstring_view path, std::uint32_t size, std::int64_t time);
// Creates every missing folder along an absolute path; false for "" and the root "/", and
// when a level cannot be created.
bool CreateDirectories(std::wstring_view path);
