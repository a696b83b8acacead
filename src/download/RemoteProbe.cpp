#include "download/RemoteProbe.h"

#include <limits>
#include <memory>

#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/PathHelpers.h"
#include "download/RangeReply.h"
#include "download/TransferCancel.h"
#include "download/TransferErrorText.h"

namespace {

constexpr long kProbeDnsCacheSeconds = 3;

std::size_t DiscardBody(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

std::size_t ReadHeader(char* data, std::size_t size, std::size_t count, void* reply) {
    static_cast<RangeReply*>(reply)->OnHeaderLine(std::string_view(data, size * count));
    return size * count;
}

// Why a package's size is unknown, for the installer log and for whoever reports it.
void ProbeFailed(RemoteFileInfo& info, const std::string& url, std::string why) {
    installer_log::Write("probe", installer_log::LoggableUrl(url) + ": " + why);
    info.failure = std::move(why);
}

}  // namespace

std::string RemoteFileInfo::Validator() const {
    if (!etag.empty() && etag.front() == '"') {
        return etag;
    }
    return lastModified;
}

RemoteFileInfo ProbeRemote(const std::string& url, const TransferOptions& options,
                           TransferCancel* cancel) {
    RemoteFileInfo info;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(),
                                                                     &curl_easy_cleanup);
    if (!handle) {
        info.failure = "no transfer could be made";
        return info;
    }
    CURL* probe = handle.get();
    if (curl_easy_setopt(probe, CURLOPT_URL, url.c_str()) != CURLE_OK ||
        !ApplyPeerVerification(probe, options)) {
        info.failure = "the transfer options were refused";
        return info;
    }
    RangeReply reply;
    curl_easy_setopt(probe, CURLOPT_TIMEOUT_MS, static_cast<long>(options.probeTimeout.count()));
    curl_easy_setopt(probe, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.probeTimeout.count()));
    curl_easy_setopt(probe, CURLOPT_DNS_CACHE_TIMEOUT, kProbeDnsCacheSeconds);
    if (curl_easy_setopt(probe, CURLOPT_FILETIME, 1L) != CURLE_OK ||
        curl_easy_setopt(probe, CURLOPT_NOBODY, 1L) != CURLE_OK ||
        curl_easy_setopt(probe, CURLOPT_FOLLOWLOCATION, 1L) != CURLE_OK ||
        curl_easy_setopt(probe, CURLOPT_MAXREDIRS, kPackageMaxRedirects) != CURLE_OK ||
        curl_easy_setopt(probe, CURLOPT_WRITEFUNCTION, &DiscardBody) != CURLE_OK ||
        curl_easy_setopt(probe, CURLOPT_HEADERFUNCTION, &ReadHeader) != CURLE_OK ||
        curl_easy_setopt(probe, CURLOPT_HEADERDATA, &reply) != CURLE_OK) {
        info.failure = "the transfer options were refused";
        return info;
    }
    curl_easy_setopt(probe, CURLOPT_NOSIGNAL, 1L);
    if (cancel) {
        cancel->Attach(probe);
    }
    if (const CURLcode code = curl_easy_perform(probe); code != CURLE_OK) {
        ProbeFailed(info, url, DescribeTransferError(code, url));
        return info;
    }
    // Only the final answer describes the package: a redirect's or an error page's length
    // is not its size.
    long status = 0;
    if (curl_easy_getinfo(probe, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 200 ||
        status > 299) {
        ProbeFailed(info, url, "HTTP " + std::to_string(status) + " from " + HostOfUrl(url));
        return info;
    }

    curl_off_t time = -1;
    if (curl_easy_getinfo(probe, CURLINFO_FILETIME_T, &time) == CURLE_OK && time >= 0) {
        info.time = static_cast<std::int64_t>(time);
        GetInstallPublic()->SetRemoteTime(FileNameOfUrl(url), info.time);
    }
    info.etag = reply.ETag();
    info.lastModified = reply.LastModified();
    curl_off_t length = -1;
    if (curl_easy_getinfo(probe, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 1 && length <= std::numeric_limits<std::uint32_t>::max()) {
        info.size = static_cast<std::uint32_t>(length);
    } else {
        ProbeFailed(info, url,
                    "HTTP " + std::to_string(status) + " without a usable length from " +
                        HostOfUrl(url));
    }
    return info;
}

std::uint32_t ProbeRemoteFile(const std::string& url) {
    return ProbeRemoteFile(url, GetTransferOptions());
}

std::uint32_t ProbeRemoteFile(const std::string& url, const TransferOptions& options,
                              TransferCancel* cancel) {
    return ProbeRemote(url, options, cancel).size;
}
