#pragma once

#include <cstdint>

// The failure codes of the downloader's own, beside libcurl's codes (which are all positive),
// that a worker or the merge gives up with.

// A package arrived with bytes other than its hash names.
inline constexpr std::int32_t kPackageHashMismatch = -2;

// A package could not be joined (a read or write error, a missing segment): the merge leaves
// such a package out of its result.
inline constexpr std::int32_t kPackageJoinFailed = -3;

// The server now serves another version of the file than the one planned (another ETag, time
// or size): its bytes can no longer complete the segment, so resuming it is useless and the
// download must be planned anew.
inline constexpr std::int32_t kRemoteFileChanged = -4;

// A server kept answering with far fewer bytes than were asked: retried without end, such a
// server would keep the download going for ever, a few bytes at a time.
inline constexpr std::int32_t kServerAnswersShort = -5;
