#pragma once

#include <cstdint>
#include <string>

#include "download/TransferOptions.h"

class TransferCancel;

// The size of the remote file from a HEAD request, or 0 when it is unknown, the request
// failed, or the file is 4 GiB or larger (sizes are 32-bit throughout). When the server
// names a modification time it is recorded in the installer state under the address's
// file name. Redirects are not followed and the status is not examined.
std::uint32_t ProbeRemoteFile(const std::string& url);

// The same with given options; `cancel`, when set, lets another thread end the request.
std::uint32_t ProbeRemoteFile(const std::string& url, const TransferOptions& options,
                              TransferCancel* cancel = nullptr);
