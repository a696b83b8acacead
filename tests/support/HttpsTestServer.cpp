#include "support/HttpsTestServer.h"

#include <chrono>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

std::filesystem::path ServerScript(const char* name) {
    return SourceDir() / "tools" / "testservers" / name;
}

}  // namespace

std::filesystem::path MakeTestCertificates(const std::filesystem::path& folder,
                                           const std::vector<std::string>& names) {
    std::vector<std::string> argv = {"/usr/bin/env", "python3", ServerScript("test_ca.py").string(),
                                     folder.string()};
    for (const auto& name : names) {
        argv.insert(argv.end(), {"--name", name});
    }
    const auto result = RunProcess(argv);
    if (result.exitCode != 0) {
        throw std::runtime_error("test_ca.py failed: " + result.err);
    }
    return folder / "ca.pem";
}

HttpsTestServer::HttpsTestServer(std::vector<std::string> argv) {
    argv.push_back("--state");
    argv.push_back(state_.Path().string());
    process_ = std::make_unique<ChildProcess>(argv);
    std::string line;
    // Making a certificate and starting the server take well under a second; the bound is
    // generous for a loaded machine.
    if (!process_->ReadLine(line, std::chrono::seconds(30))) {
        throw std::runtime_error("test server did not start: " + argv[1]);
    }
    std::istringstream ready(line);
    std::string word, ca;
    if (!(ready >> word >> port_ >> ca) || word != "READY") {
        throw std::runtime_error("unexpected test server line: " + line);
    }
    caFile_ = ca;
}

HttpsTestServer::~HttpsTestServer() = default;

std::unique_ptr<HttpsTestServer> HttpsTestServer::StartNginx(const std::filesystem::path& root,
                                                             const NginxOptions& options) {
    std::vector<std::string> argv = {"python3", ServerScript("nginx_https.py").string(), "--root",
                                     root.string()};
    if (!options.limitRate.empty()) {
        argv.insert(argv.end(), {"--limit-rate", options.limitRate});
    }
    if (!options.certificates.empty()) {
        argv.insert(argv.end(), {"--ca-dir", options.certificates.string()});
    }
    if (options.accessLog) {
        argv.push_back("--access-log");
    }
    return std::unique_ptr<HttpsTestServer>(new HttpsTestServer(std::move(argv)));
}

std::unique_ptr<HttpsTestServer> HttpsTestServer::StartNginx(const std::filesystem::path& root) {
    return StartNginx(root, NginxOptions{});
}

std::unique_ptr<HttpsTestServer> HttpsTestServer::StartFaultServer(
    const std::filesystem::path& body, const std::string& scriptJson,
    const std::filesystem::path& certificates) {
    std::vector<std::string> argv = {"python3",  ServerScript("fault_server.py").string(),
                                     "--body",   body.string(),
                                     "--script", scriptJson};
    if (!certificates.empty()) {
        argv.insert(argv.end(), {"--ca-dir", certificates.string()});
    }
    return std::unique_ptr<HttpsTestServer>(new HttpsTestServer(std::move(argv)));
}

std::string HttpsTestServer::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpsTestServer::RequestLog() const {
    std::vector<std::string> lines;
    std::istringstream log(ReadFile(state_.Path() / "requests.log"));
    for (std::string line; std::getline(log, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> HttpsTestServer::RequestedRanges() const {
    std::vector<std::string> ranges;
    for (const auto& line : RequestLog()) {
        std::istringstream fields(line);
        std::string method, path, range;
        std::getline(fields, method, '\t');
        std::getline(fields, path, '\t');
        std::getline(fields, range, '\t');
        if (method == "GET") {
            ranges.push_back(range);
        }
    }
    return ranges;
}

std::vector<std::string> HttpsTestServer::AccessLog() const {
    std::vector<std::string> lines;
    std::istringstream log(ReadFile(state_.Path() / "access.log"));
    for (std::string line; std::getline(log, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::uint64_t HttpsTestServer::BodyBytesSent(const std::string& part) const {
    // ... "GET /path HTTP/1.1" STATUS BYTES "referrer" "agent"
    std::uint64_t total = 0;
    for (const auto& line : AccessLog()) {
        const auto requestEnd = line.find("\" ", line.find('"') + 1);
        if (requestEnd == std::string::npos || line.find(part) == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(requestEnd + 2));
        int status = 0;
        std::uint64_t bytes = 0;
        if (fields >> status >> bytes) {
            total += bytes;
        }
    }
    return total;
}

}  // namespace testing_support
