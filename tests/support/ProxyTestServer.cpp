#include "support/ProxyTestServer.h"

#include <sstream>
#include <stdexcept>

namespace testing_support {

ProxyTestServer::ProxyTestServer() {
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "python3", (SourceDir() / "tools" / "testservers" / "http_proxy.py").string(), "--state",
        state_.Path().string()});
    std::string line;
    if (!process_->ReadLine(line, std::chrono::seconds(30))) {
        throw std::runtime_error("the proxy did not start (is tinyproxy installed?)");
    }
    std::istringstream ready(line);
    std::string word;
    if (!(ready >> word >> port_ >> log_) || word != "READY") {
        throw std::runtime_error("unexpected proxy line: " + line);
    }
}

ProxyTestServer::~ProxyTestServer() = default;

std::unique_ptr<ProxyTestServer> ProxyTestServer::Start() {
    return std::unique_ptr<ProxyTestServer>(new ProxyTestServer());
}

std::string ProxyTestServer::Url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> ProxyTestServer::Tunnels() const {
    static const std::string kRequest = "CONNECT ";
    std::vector<std::string> tunnels;
    std::istringstream log(ReadFile(log_));
    for (std::string line; std::getline(log, line);) {
        // "CONNECT   Dec 16 ... : Request (file descriptor 6): CONNECT 127.0.0.1:8443 HTTP/1.1"
        const auto request = line.find("): " + kRequest);
        if (request != std::string::npos) {
            std::istringstream fields(line.substr(request + 3 + kRequest.size()));
            std::string target;
            fields >> target;
            tunnels.push_back(target);
        }
    }
    return tunnels;
}

}  // namespace testing_support
