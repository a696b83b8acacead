#include "workflow/RemoteConfig.h"

#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>

#include "app/FileHelpers.h"
#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/PackageSha256.h"
#include "app/PathHelpers.h"
#include "app/TextConversion.h"
#include "download/RemoteProbe.h"
#include "download/TransferErrorText.h"
#include "download/TransferOptions.h"
#include "platform/AtomicFile.h"

namespace {

constexpr long kFetchTimeoutMs = 3000;
constexpr long kDnsCacheSeconds = 3;
constexpr long kMaxRedirects = 3;
constexpr std::size_t kSectionChars = 4096;
constexpr const char* kTemporaryName = "installFile.ini";

struct Body {
    std::string bytes;
    bool tooLarge = false;
};

std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto* body = static_cast<Body*>(context);
    const std::size_t bytes = size * count;
    if (body->bytes.size() + bytes > kMaxRemoteConfigBytes) {
        // Returning short ends the transfer: nothing more of an oversized body is kept.
        body->tooLarge = true;
        return 0;
    }
    body->bytes.append(data, bytes);
    return bytes;
}

// The body up to its first zero byte, lines ended with CR LF as a text-mode write leaves them.
std::string AsIniText(const std::string& body) {
    const std::string_view text(
        body.data(), body.find('\0') == std::string::npos ? body.size() : body.find('\0'));
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// Both fetches (the asynchronous one and one the user starts) use the same temporary file.
std::mutex g_temporaryFileLock;

}  // namespace

std::string RemoteConfigAddress(const CInstallPublic& state) {
    const auto& keys = state.GetExtraKeys();
    const auto host = keys.find(L"config_host");
    if (host == keys.end() || host->second.empty()) {
        return {};
    }
    return "https://" + ToUtf8(host->second) + kRemoteConfigPath;
}

std::string ConfiguredCaFile(const CInstallPublic& state) {
    const auto& keys = state.GetExtraKeys();
    const auto bundle = keys.find(L"ca_bundle");
    if (bundle == keys.end() || bundle->second.empty()) {
        return {};
    }
    if (bundle->second.front() == L'/') {
        return ToUtf8(bundle->second);
    }
    return ToUtf8(ParentFolder(state.GetConfigIniPath()) + L"/" + bundle->second);
}

std::string FetchText(const std::string& url, const TransferOptions& options, std::string* failure) {
    const auto fail = [failure](std::string why) {
        installer_log::Write("configuration", why);
        if (failure) {
            *failure = std::move(why);
        }
        return std::string();
    };
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(),
                                                                     &curl_easy_cleanup);
    // The address may carry a user name, password or token: only its loggable form is shown.
    const std::string shown = installer_log::LoggableUrl(url);
    if (!handle || url.empty()) {
        return fail("no transfer could be made for \"" + shown + "\"");
    }
    CURL* transfer = handle.get();
    Body body;
    // The configuration names what is downloaded: it is taken over HTTPS only, redirects
    // included, so that nobody on the path can rewrite it.
    if (curl_easy_setopt(transfer, CURLOPT_URL, url.c_str()) != CURLE_OK ||
        !ApplyPeerVerification(transfer, options) ||
        curl_easy_setopt(transfer, CURLOPT_PROTOCOLS_STR, "https") != CURLE_OK ||
        curl_easy_setopt(transfer, CURLOPT_REDIR_PROTOCOLS_STR, "https") != CURLE_OK) {
        return fail("the transfer options were refused");
    }
    curl_easy_setopt(transfer, CURLOPT_HEADER, 0L);
    curl_easy_setopt(transfer, CURLOPT_TIMEOUT_MS, kFetchTimeoutMs);
    curl_easy_setopt(transfer, CURLOPT_CONNECTTIMEOUT_MS, kFetchTimeoutMs);
    curl_easy_setopt(transfer, CURLOPT_DNS_CACHE_TIMEOUT, kDnsCacheSeconds);
    curl_easy_setopt(transfer, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(transfer, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(transfer, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(transfer, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(transfer, CURLOPT_RESUME_FROM_LARGE, curl_off_t{0});
    curl_easy_setopt(transfer, CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(transfer, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(transfer);
    if (body.tooLarge) {
        return fail(shown + ": the body is larger than " + std::to_string(kMaxRemoteConfigBytes) +
                    " bytes");
    }
    if (code != CURLE_OK) {
        installer_log::Write("configuration", DescribeTransferError(code, url));
        return fail(shown + ": libcurl code " + std::to_string(code) + ": " +
                    curl_easy_strerror(code));
    }
    long status = 0;
    curl_easy_getinfo(transfer, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        return fail(shown + ": HTTP status " + std::to_string(status));
    }
    if (body.bytes.empty()) {
        return fail(shown + ": the body is empty");
    }
    installer_log::Write("configuration", shown + ": HTTP " +
                                              std::to_string(status) + ", " +
                                              std::to_string(body.bytes.size()) + " bytes");
    return std::move(body.bytes);
}

bool ParseRemoteConfig(const std::string& iniPath, std::string& offlineUrl, ConfigResult& result) {
    // The hash keys stand beside their address keys, in any order.
    std::map<std::wstring, std::string> addresses, hashes;
    for (const std::wstring& entry :
         ReadProfileSectionBounded(FromAnsi(iniPath), kRemoteConfigSection, kSectionChars)) {
        const std::size_t equals = entry.find(L'=');
        if (equals == std::wstring::npos || equals == 0) {
            continue;
        }
        const std::wstring_view key = std::wstring_view(entry).substr(0, equals);
        std::string value = ToAnsi(std::wstring_view(entry).substr(equals + 1));
        if (key == L"DownLoadUrl") {
            offlineUrl = std::move(value);
        } else if (key == L"FrameworkUrl" || key == L"CheckUpdateDownLoadUrl") {
            addresses[std::wstring(key)] = value;
            result.emplace(std::move(value), RemoteFileInfo{});
        } else if (key == L"FrameworkSha256" || key == L"CheckUpdateDownLoadSha256") {
            hashes[std::wstring(key.substr(0, key.size() - 6))] = std::move(value);
        }
    }
    for (const auto& [key, value] : hashes) {
        const auto address = addresses.find(key + L"Url");
        const auto hash = ParsePackageSha256(ToUtf8(key) + "Sha256", value);
        if (address != addresses.end() && hash) {
            result[address->second].sha256 = *hash;
        }
    }
    return true;
}

ConfigResult FetchRemoteConfig(const std::string& url, std::string* failure) {
    return FetchRemoteConfig(url, GetTransferOptions(), failure);
}

ConfigResult FetchRemoteConfig(const std::string& url, const TransferOptions& options,
                               std::string* failure) {
    ConfigResult result;
    installer_log::Write("configuration", "fetching " + installer_log::LoggableUrl(url));
    const std::string body = FetchText(url, options, failure);
    CInstallPublic* state = GetInstallPublic();
    const std::wstring iniPath = state->GetTempFolder() + FromAnsi(kTemporaryName);
    std::string offlineUrl;
    {
        std::lock_guard lock(g_temporaryFileLock);
        const std::string path = ToUtf8(iniPath);
        if (!body.empty() && platform::WriteFileAtomically(path, AsIniText(body), 0600)) {
            ParseRemoteConfig(ToAnsi(iniPath), offlineUrl, result);
        }
        RemoveFile(iniPath);
    }
    for (auto& [address, remote] : result) {
        std::optional<std::string> pin = std::move(remote.sha256);
        remote = ProbeRemote(address, options);
        remote.sha256 = std::move(pin);
    }
    if (!offlineUrl.empty()) {
        state->SetOfflineUrl(FromUtf8(offlineUrl));
    }
    if (failure && result.empty() && !body.empty()) {
        *failure = installer_log::LoggableUrl(url) + ": no package address in section [" + kRemoteConfigSection + "]";
    }
    return result;
}
