#include <gtest/gtest.h>

#include "DownloadTestSupport.h"
#include "support/HttpsTestServer.h"
#include "support/ProxyTestServer.h"
#include "support/TestSupport.h"

using testing_support::HttpsTestServer;
using testing_support::ProxyTestServer;
using testing_support::RunProcess;
using testing_support::TempDir;

namespace {

// A package on nginx and a tinyproxy in front of it; vcx-fetch runs with the proxy
// variables of each case.
class ProxyTransferTest : public testing::Test {
protected:
    void SetUp() override {
        download_testing::WritePatternFile(packages_ / "setup.exe", 3 * 1024 * 1024 + 5);
        server_ = HttpsTestServer::StartNginx(packages_.Path());
        proxy_ = ProxyTestServer::Start();
    }

    testing_support::ProcessResult Fetch(std::vector<std::string> environment) {
        // Nothing from the test's own environment decides the route.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
            environment.push_back(std::string(name) + "=");
        }
        return RunProcess(
            {(testing_support::BinDir() / "vcx-fetch").string(), "--quiet", "--verbose",
             "--connections", "2", "--ca-file", server_->CaFile().string(),
             server_->Url("/setup.exe"), downloads_.Path().string()},
            environment);
    }

    std::string ServerAddress() const { return "127.0.0.1:" + std::to_string(server_->Port()); }

    TempDir packages_;
    TempDir downloads_;
    std::unique_ptr<HttpsTestServer> server_;
    std::unique_ptr<ProxyTestServer> proxy_;
};

}  // namespace

TEST_F(ProxyTransferTest, EveryTransferGoesThroughTheProxyNamedByTheEnvironment) {
    const struct {
        const char* name;
        std::vector<std::string> environment;
        bool tunnelled;
    } cases[] = {
        {"https_proxy", {"https_proxy=" + proxy_->Url(), "HTTPS_PROXY=", "no_proxy="}, true},
        {"HTTPS_PROXY", {"https_proxy=", "HTTPS_PROXY=" + proxy_->Url(), "no_proxy="}, true},
        {"no_proxy names the host",
         {"https_proxy=" + proxy_->Url(), "HTTPS_PROXY=", "no_proxy=localhost,127.0.0.1"},
         false},
        {"no proxy variable", {"https_proxy=", "HTTPS_PROXY=", "no_proxy="}, false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(downloads_ / "setup.exe");
        const std::size_t tunnelsBefore = proxy_->Tunnels().size();
        const auto result = Fetch(c.environment);
        ASSERT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
        // --verbose shows the installer log's line for each segment's transfer.
        EXPECT_NE(
            result.err.find(" segment: " + (downloads_ / "setup.exe_0").string() + " bytes 0-"),
            std::string::npos)
            << c.name << ": " << result.err;
        EXPECT_EQ(download_testing::Sha256OfFile(downloads_ / "setup.exe"),
                  download_testing::Sha256OfFile(packages_ / "setup.exe"))
            << c.name;
        const auto tunnels = proxy_->Tunnels();
        const std::vector<std::string> fresh(tunnels.begin() + tunnelsBefore, tunnels.end());
        if (c.tunnelled) {
            // The probe and the segment: each its own tunnel to the package server, whose
            // certificate the client still checked through it.
            ASSERT_GE(fresh.size(), 2u) << c.name;
            for (const auto& tunnel : fresh) {
                EXPECT_EQ(tunnel, ServerAddress()) << c.name;
            }
        } else {
            EXPECT_TRUE(fresh.empty()) << c.name;
        }
    }
}

TEST_F(ProxyTransferTest, AProxyCannotStandInForThePackageServer) {
    // The proxy forwards to a server whose certificate comes from an authority the client
    // does not trust: the tunnel is made, the download refused.
    TempDir otherAuthority;
    const auto result = RunProcess(
        {(testing_support::BinDir() / "vcx-fetch").string(), "--quiet", "--verbose", "--ca-file",
         testing_support::MakeTestCertificates(otherAuthority.Path()).string(),
         server_->Url("/setup.exe"), downloads_.Path().string()},
        {"https_proxy=" + proxy_->Url(), "HTTPS_PROXY=", "no_proxy="});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find(" probe: " + server_->Url("/setup.exe") +
                              ": certificate not trusted for 127.0.0.1\n"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(downloads_ / "setup.exe"));
    EXPECT_FALSE(proxy_->Tunnels().empty());
}
