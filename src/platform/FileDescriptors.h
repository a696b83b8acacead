#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/UniqueFd.h"

// Plain descriptor-level file and socket operations for the parts that need more than
// streams: the segment joiner and the downloader's cancellable sockets. Every descriptor
// is close-on-exec, so programs the installer starts inherit none of them.
namespace platform {

// Opens a regular file for writing, created with mode 0644 when missing: emptied when
// `truncate`, else positioned at its end. Invalid on failure, and for a link, a pipe or a
// device in its place (never waiting for a pipe's reader).
UniqueFd OpenFileForWriting(const std::string& path, bool truncate);
// Opens a regular file for appending, created with mode 0644 when missing. Refused (an
// invalid owner) when the name is a symbolic link or anything but a regular file: a file
// written where others may plant names must be the one we meant.
UniqueFd OpenFileForAppending(const std::string& path);
// Opens a regular file for reading without following a link and without waiting on a pipe;
// invalid for anything else.
UniqueFd OpenRegularFileForReading(const std::string& path);
// The same for reading and writing (an existing file only).
UniqueFd OpenRegularFileForUpdate(const std::string& path);
// The content of a regular file named without a link, read through one descriptor; nullopt
// when it is missing, not a regular file (never waiting on a pipe), unreadable, or longer
// than `maxBytes`.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes);
// Cuts (or extends) an open file to `length` bytes.
bool TruncateFile(int fd, std::uint64_t length);
// The size and identity of an open file; false when it is not a regular file.
bool RegularFileOf(int fd, std::uint64_t& size, std::uint64_t& device, std::uint64_t& inode);

// Writes all bytes, going on after interruptions; false on a write error. Safe in a signal
// handler: it calls nothing but write.
bool WriteAllBytes(int fd, const void* data, std::size_t size);

enum class KernelCopyResult { Copied, Unsupported, Failed };
// Appends the rest of `from` to `to` inside the kernel. Unsupported, with nothing copied,
// when the file systems cannot do that (the caller copies through a buffer instead).
KernelCopyResult CopyInKernel(int from, int to);
// Appends the rest of `from` to `to` through `buffer`; false on a read or write error.
bool CopyThroughBuffer(int from, int to, char* buffer, std::size_t size);

// A socket of the given family, type and protocol; -1 on failure.
int OpenSocket(int family, int type, int protocol);
// Ends every transfer on the socket at once; the owner still closes it.
void ShutdownSocket(int socket);
// The transfer library's release of a socket it owns (it opened it through OpenSocket and
// asks us to close it), so the socket is never held by a UniqueFd.
int CloseSocket(int socket);

}  // namespace platform
