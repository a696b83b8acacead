#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace testing_support {

// tinyproxy, a real forwarding proxy, on a free loopback port (tools/testservers/
// http_proxy.py), started by the test and stopped with the object. Clients reach it through
// the standard proxy variables: {"https_proxy=" + proxy.Url()}.
class ProxyTestServer {
public:
    static std::unique_ptr<ProxyTestServer> Start();
    ~ProxyTestServer();
    ProxyTestServer(const ProxyTestServer&) = delete;
    ProxyTestServer& operator=(const ProxyTestServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string Url() const;
    // The "host:port" of every CONNECT tunnel the proxy was asked for, in arrival order.
    std::vector<std::string> Tunnels() const;

private:
    ProxyTestServer();

    TempDir state_;
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
    std::string log_;
};

}  // namespace testing_support
