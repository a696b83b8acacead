#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "download/RemoteProbe.h"

class CInstallPublic;

// Package address (UTF-8) → what the probe of that address told: the package size in
// bytes (0 when unknown), its modification time and ETag, which tell a later run whether
// the segment files it finds are of this very version; and the SHA-256 the configuration
// pins for it. Ordered by byte comparison of the addresses. An empty map means the
// configuration failed.
using ConfigResult = std::map<std::string, RemoteFileInfo>;

// The path of the remote configuration on the configuration host.
inline constexpr const char* kRemoteConfigPath = "/app_config/vcx/cx-update-checking.ini";
// The section and keys read from it (compared exactly).
inline constexpr const char* kRemoteConfigSection = "VeltranoCorvexa";
// A body larger than this is no configuration; it is refused whole.
inline constexpr std::size_t kMaxRemoteConfigBytes = 65536;

// "https://" + `config_host` of Config.ini + kRemoteConfigPath; "" when Config.ini names no
// host (the fetch then fails and the installation offers the offline page).
std::string RemoteConfigAddress(const CInstallPublic& state);

// The extra authority `ca_bundle` of Config.ini names (a private package server), as an
// absolute path: a relative name is a file of Config.ini's folder. "" when none is named.
std::string ConfiguredCaFile(const CInstallPublic& state);

// One HTTPS GET into memory, 3-second time-outs, at most 3 redirects (HTTPS only), the
// certificate and host name verified against the system's authorities and the one of
// `options`. The body, or "" when the transfer failed, the status was not 2xx or
// the body exceeded kMaxRemoteConfigBytes: a partial or error body is never a configuration.
// `failure`, when given, gets the cause of an empty result in one line.
std::string FetchText(const std::string& url, const TransferOptions& options,
                      std::string* failure = nullptr);

// Reads the section of the ini file at `iniPath` (UTF-8): "DownLoadUrl" sets `offlineUrl`
// (the last one wins), "FrameworkUrl" and "CheckUpdateDownLoadUrl" add their address,
// not yet probed (size 0), to `result`; "FrameworkSha256" and "CheckUpdateDownLoadSha256" pin
// the hash of their address's entry (a malformed one is logged and left out). Other keys, other sections, entries without "=" or starting with it are
// ignored. At most 4096 characters of the section are read. Always true.
bool ParseRemoteConfig(const std::string& iniPath, std::string& offlineUrl, ConfigResult& result);

// The whole fetch: the body through "installFile.ini" in the private temporary folder
// (removed again), then a probe of every address (which records its modification time); each
// entry keeps the pin the file names for it. Sets the installer state's offline address when
// the file names one. One fetch at a time: concurrent
// callers wait for each other, as they share the temporary file. `failure`, when given, gets the
// cause of an empty map in one line. The fetch and the probes use `options`.
ConfigResult FetchRemoteConfig(const std::string& url, const TransferOptions& options,
                               std::string* failure = nullptr);
// The window's fetch, with the process's transfer options.
ConfigResult FetchRemoteConfig(const std::string& url, std::string* failure = nullptr);
