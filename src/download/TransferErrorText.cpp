#include "download/TransferErrorText.h"

#include "download/DownloadFailureCodes.h"

std::string HostOfUrl(const std::string& url) {
    std::string_view rest = url;
    if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
        rest.remove_prefix(scheme + 3);
    }
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
        rest.remove_prefix(at + 1);
    }
    if (rest.starts_with('[')) {
        return std::string(rest.substr(1, rest.find(']') - 1));
    }
    return std::string(rest.substr(0, rest.find(':')));
}

std::string DescribeTransferError(CURLcode code, const std::string& url) {
    const std::string host = HostOfUrl(url);
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
            return "certificate not trusted for " + host;
        case CURLE_SSL_CONNECT_ERROR:
            return "secure connection to " + host + " failed";
        case CURLE_COULDNT_RESOLVE_HOST:
            return "host " + host + " not found";
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "proxy host not found";
        case CURLE_COULDNT_CONNECT:
            return "cannot connect to " + host;
        case CURLE_OPERATION_TIMEDOUT:
            return "no answer from " + host + " in time";
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
            return "connection to " + host + " broken off";
        default:
            return std::string(curl_easy_strerror(code)) + " (" + host + ")";
    }
}

std::string DescribeDownloadFailure(std::int32_t code) {
    switch (code) {
        case kPackageHashMismatch:
            return "a package arrived with bytes other than its SHA-256 names";
        case kPackageJoinFailed:
            return "a package's segments could not be joined";
        case kRemoteFileChanged:
            return "a package changed on the server during the download";
        default:
            break;
    }
    if (code <= 0) {
        return "a download failed (code " + std::to_string(code) + ")";
    }
    return "a segment download gave up (libcurl code " + std::to_string(code) + ": " +
           curl_easy_strerror(static_cast<CURLcode>(code)) + ")";
}
