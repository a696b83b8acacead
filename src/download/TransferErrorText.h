#pragma once

#include <curl/curl.h>

#include <string>

// One line a user can read for a transfer that ended with `code`, naming the host of
// `url` ("certificate not trusted for 127.0.0.1"); libcurl's own text for the rare codes.
std::string DescribeTransferError(CURLcode code, const std::string& url);

// The host of `url` without user name, password or port ("" when it names none).
std::string HostOfUrl(const std::string& url);
