#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>

// One line a user can read for a transfer that ended with `code`, naming the host of
// `url` ("certificate not trusted for 127.0.0.1"); libcurl's own text for the rare codes.
std::string DescribeTransferError(CURLcode code, const std::string& url);

// Why a download failed, in words, for the failure code a worker or the merge gives up with:
// libcurl's code of the last transfer, or one of the downloader's own negative codes.
std::string DescribeDownloadFailure(std::int32_t code);

// The host of `url` without user name, password or port ("" when it names none).
std::string HostOfUrl(const std::string& url);
