#include "download/RemoteProbe.h"

#include <limits>
#include <memory>
#include <mutex>

#include "app/InstallPublic.h"
#include "app/PathHelpers.h"
#include "download/TransferCancel.h"

namespace {

constexpr long kProbeDnsCacheSeconds = 3;

std::size_t DiscardBody(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// The installer state's record carries no lock; workers of several segments may probe at
// once, so their writes are taken one at a time here.
std::mutex g_remoteTimeLock;

}  // namespace

std::uint32_t ProbeRemoteFile(const std::string& url) {
    return ProbeRemoteFile(url, GetTransferOptions());
}

std::uint32_t ProbeRemoteFile(const std::string& url, const TransferOptions& options,
                              TransferCancel* cancel) {
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(),
                                                                     &curl_easy_cleanup);
    if (!handle) {
        return 0;
    }
    CURL* probe = handle.get();
    if (curl_easy_setopt(probe, CURLOPT_URL, url.c_str()) != CURLE_OK ||
        !ApplyPeerVerification(probe, options)) {
        return 0;
    }
    curl_easy_setopt(probe, CURLOPT_TIMEOUT_MS, static_cast<long>(options.probeTimeout.count()));
    curl_easy_setopt(probe, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.probeTimeout.count()));
    curl_easy_setopt(probe, CURLOPT_DNS_CACHE_TIMEOUT, kProbeDnsCacheSeconds);
    if (curl_easy_setopt(probe, CURLOPT_FILETIME, 1L) != CURLE_OK ||
        curl_easy_setopt(probe, CURLOPT_HEADER, 1L) != CURLE_OK ||
        curl_easy_setopt(probe, CURLOPT_NOBODY, 1L) != CURLE_OK ||
        curl_easy_setopt(probe, CURLOPT_WRITEFUNCTION, &DiscardBody) != CURLE_OK) {
        return 0;
    }
    curl_easy_setopt(probe, CURLOPT_NOSIGNAL, 1L);
    if (cancel) {
        cancel->Attach(probe);
    }
    if (curl_easy_perform(probe) != CURLE_OK) {
        return 0;
    }

    curl_off_t time = -1;
    if (curl_easy_getinfo(probe, CURLINFO_FILETIME_T, &time) == CURLE_OK && time >= 0) {
        std::lock_guard lock(g_remoteTimeLock);
        GetInstallPublic()->SetRemoteTime(FileNameOfUrl(url), static_cast<std::int64_t>(time));
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(probe, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < 1 || length > std::numeric_limits<std::uint32_t>::max()) {
        return 0;
    }
    return static_cast<std::uint32_t>(length);
}
