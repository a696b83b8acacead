#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace testing_support {

// A fresh certificate authority and a server certificate for `names` (default: localhost
// and 127.0.0.1), made by tools/testservers/test_ca.py in `folder` (ca.pem, server.pem,
// server.key). Returns the path of ca.pem, the file a client trusts.
std::filesystem::path MakeTestCertificates(const std::filesystem::path& folder,
                                           const std::vector<std::string>& names = {});

// An HTTPS server on a free loopback port, started by the test and stopped with the object.
// Clients trust it through CaFile() only; verification is never switched off.
class HttpsTestServer {
public:
    struct NginxOptions {
        std::string limitRate;               // nginx limit_rate per connection ("10m"), or none
        std::filesystem::path certificates;  // a folder from MakeTestCertificates, or a fresh one
        bool accessLog = false;              // keep nginx's access log (see BodyBytesSent)
    };

    // nginx serving the files of `root` (ranges, HEAD, Last-Modified as a real server does).
    static std::unique_ptr<HttpsTestServer> StartNginx(const std::filesystem::path& root,
                                                       const NginxOptions& options);
    static std::unique_ptr<HttpsTestServer> StartNginx(const std::filesystem::path& root);

    // tools/testservers/fault_server.py serving `body` under every path and answering the
    // GET requests as `scriptJson` says (see that script for the actions).
    static std::unique_ptr<HttpsTestServer> StartFaultServer(
        const std::filesystem::path& body, const std::string& scriptJson,
        const std::filesystem::path& certificates = {});

    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    int Port() const { return port_; }
    // "https://127.0.0.1:<port>" followed by `path` (which starts with "/").
    std::string Url(const std::string& path) const;
    const std::filesystem::path& CaFile() const { return caFile_; }

    // The fault server's request log: one "METHOD\tPATH\tRANGE\tAGENT" line a request.
    std::vector<std::string> RequestLog() const;
    // The Range header values of the GET requests, in arrival order ("bytes=a-b").
    std::vector<std::string> RequestedRanges() const;
    // nginx started with accessLog: its lines so far ("combined" format), one a request; a
    // cut-off transfer is logged when nginx notices the connection ended.
    std::vector<std::string> AccessLog() const;
    // The body bytes nginx sent for the logged requests whose line contains `part` (all
    // when empty), cut-off transfers included.
    std::uint64_t BodyBytesSent(const std::string& part = "") const;

private:
    HttpsTestServer(std::vector<std::string> argv);

    TempDir state_;
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
    std::filesystem::path caFile_;
};

}  // namespace testing_support
