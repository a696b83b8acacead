#include "download/TransferOptions.h"

#include <mutex>

namespace {

std::mutex g_optionsLock;
TransferOptions g_options;

}  // namespace

TransferOptions GetTransferOptions() {
    std::lock_guard lock(g_optionsLock);
    return g_options;
}

void SetTransferOptions(const TransferOptions& options) {
    std::lock_guard lock(g_optionsLock);
    g_options = options;
}

bool ApplyPeerVerification(CURL* handle, const TransferOptions& options) {
    bool ok = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR,
                               options.allowPlainHttp ? "http,https" : "https") == CURLE_OK &&
              curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
    // The bundle file names the extra authority; the system's authorities stay trusted
    // through the library's certificate folder.
    if (ok && !options.caFile.empty()) {
        ok = curl_easy_setopt(handle, CURLOPT_CAINFO, options.caFile.c_str()) == CURLE_OK;
    }
    return ok;
}
