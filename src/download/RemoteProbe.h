#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "download/TransferOptions.h"

class TransferCancel;

// What a HEAD request tells of a remote file.
struct RemoteFileInfo {
    // 0 when unknown: the request failed, the final answer was not a success (2xx), it
    // named no length, or the file is 4 GiB or larger (sizes are 32-bit throughout).
    std::uint32_t size = 0;
    std::int64_t time = 0;  // seconds since 1970; 0 when the server names none
    std::string etag;
    std::string lastModified;
    // Why the size is unknown, in words ("cannot connect to 127.0.0.1"); empty otherwise.
    std::string failure;
    // Not the probe's: the lower-case hex SHA-256 the remote configuration pins for this
    // address, carried with the answer so that every later check reads the same pin.
    std::optional<std::string> sha256;

    // The version to name in If-Range: a strong ETag, else the modification time; empty
    // when the server named neither (weak ETags may not be used for ranges).
    std::string Validator() const;

    bool operator==(const RemoteFileInfo&) const = default;
};

// Probes the remote file with HEAD, following redirects as the download does (same limit, HTTPS
// only, see ApplyPeerVerification). When the server names a modification time it is recorded in the
// installer state under the address's file name. `cancel`, when set, lets another thread end the
// request.
RemoteFileInfo ProbeRemote(const std::string& url, const TransferOptions& options,
                           TransferCancel* cancel = nullptr);

// The size alone (0 when unknown), with the process's options (GetTransferOptions).
std::uint32_t ProbeRemoteFile(const std::string& url);
// The same with given options.
std::uint32_t ProbeRemoteFile(const std::string& url, const TransferOptions& options,
                              TransferCancel* cancel = nullptr);
