#include "download/TransferErrorText.h"

#include "download/DownloadFailureCodes.h"

#include <algorithm>
#include <cctype>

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
        case CURLE_UNSUPPORTED_PROTOCOL:
            // The address itself, or where a redirect pointed: only https is let through.
            if (url.size() >= 8 && std::equal(url.begin(), url.begin() + 8, "https://",
                                              [](char a, char b) {
                                                  return std::tolower(static_cast<unsigned char>(a)) == b;
                                              })) {
                return host + " redirected to an address other than https, which is refused";
            }
            return "the address for " + host + " is not https, which is refused";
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
        case CURLE_HTTP_RETURNED_ERROR:
            return "the server kept answering a segment with an error status";
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "a download was refused: packages and their redirects are taken over https "
                   "only";
        case kServerAnswersShort:
            return "the server kept sending far fewer bytes than asked";
        default:
            break;
    }
    if (code <= 0) {
        return "a download failed (code " + std::to_string(code) + ")";
    }
    return "a segment download gave up (libcurl code " + std::to_string(code) + ": " +
           curl_easy_strerror(static_cast<CURLcode>(code)) + ")";
}
