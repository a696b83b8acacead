#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <map>

#include "WorkflowTestSupport.h"
#include "support/ChildProcess.h"
#include "app/InstallPublic.h"
#include "app/TextConversion.h"
#include "download/TransferOptions.h"
#include "workflow/RemoteConfig.h"

using namespace workflow_tests;
using testing_support::HttpsTestServer;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kOffline = "https://127.0.0.1/offline.html";

// Package address → probed size: what most cases check of a fetch.
using PackageSizes = std::map<std::string, std::uint32_t>;

PackageSizes Sizes(const ConfigResult& result) {
    PackageSizes sizes;
    for (const auto& [address, remote] : result) {
        sizes.emplace(address, remote.size);
    }
    return sizes;
}

class RemoteConfigTest : public InstallationFixture {
protected:
    void SetUp() override {
        InstallationFixture::SetUp();
        ServePackage(kProductPackage, Served());
        ServePackage(kFrameworkPackage, Served());
    }
    std::string Package(const char* name) { return Url("/" + std::string(name)); }
    std::uint32_t ServedSize(const char* name) const {
        return static_cast<std::uint32_t>(std::filesystem::file_size(Served() / name));
    }
    // A server that answers every GET and HEAD as `script` says, serving the product.
    HttpsTestServer& Faulty(const std::string& script) {
        faulty =
            HttpsTestServer::StartFaultServer(Served() / kProductPackage, script, Certificates());
        return *faulty;
    }

    std::unique_ptr<HttpsTestServer> faulty;
};

struct Outcome {
    ConfigResult result;
    std::string offline;
    Clock::duration took{};
};

Outcome Fetch(const std::string& url, const TransferOptions& options) {
    GetInstallPublic()->SetOfflineUrl(L"");
    const auto started = Clock::now();
    Outcome outcome;
    outcome.result = FetchRemoteConfig(url, options);
    outcome.took = Clock::now() - started;
    outcome.offline = ToUtf8(GetInstallPublic()->GetOfflineUrl());
    return outcome;
}

// A plain-HTTP server on loopback answering every GET with the bytes of `body`: the place a
// redirect to http would lead. It prints "GET <path>" for each request it answers.
class PlainHttpServer {
public:
    explicit PlainHttpServer(const std::filesystem::path& body)
        : process_({"python3", "-c", kScript, body.string()}) {
        std::string line;
        if (process_.ReadLine(line, 20s) && line.starts_with("READY ")) {
            port_ = std::stoi(line.substr(6));
        }
    }
    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Whether a request arrived within `wait`.
    bool Asked(std::chrono::milliseconds wait) {
        std::string line;
        return process_.ReadLine(line, wait) && line.starts_with("GET ");
    }

private:
    static constexpr const char* kScript = R"(
import http.server, sys
body = open(sys.argv[1], "rb").read()
class Answer(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        print("GET", self.path, flush=True)
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Answer)
print("READY", server.server_address[1], flush=True)
server.serve_forever()
)";
    testing_support::ChildProcess process_;
    int port_ = 0;
};

}  // namespace

TEST_F(RemoteConfigTest, ABodyOfExactlyTheLimitIsAConfigurationAndOneByteMoreIsNot) {
    const std::string ini = RemoteIni(Package(kProductPackage), "");
    const auto padded = [&](std::size_t size) {
        return ini + ";" + std::string(size - ini.size() - 2, 'x') + "\n";
    };
    const struct {
        const char* what;
        std::size_t size;
        bool accepted;
    } cases[] = {
        {"exactly the limit", kMaxRemoteConfigBytes, true},
        {"one byte over", kMaxRemoteConfigBytes + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string body = padded(c.size);
        ASSERT_EQ(body.size(), c.size);
        WriteRemoteIni(body);
        std::string failure;
        const ConfigResult result = FetchRemoteConfig(ConfigUrl(), transfer, &failure);
        EXPECT_EQ(result.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(failure.find("larger than") != std::string::npos, !c.accepted) << failure;
    }
}

TEST_F(RemoteConfigTest, ARedirectIsFollowedOnlyToHttps) {
    WriteRemoteIni(RemoteIni(Package(kProductPackage), ""));
    testing_support::WriteFile(Served() / "plain.ini", RemoteIni(Package(kProductPackage), ""));
    PlainHttpServer plain(Served() / "plain.ini");
    ASSERT_NE(plain.Port(), 0);
    const struct {
        const char* what;
        std::string target;
        bool followed;
    } cases[] = {
        {"to the same configuration over https", ConfigUrl(), true},
        {"to the same configuration over plain http", plain.Url(kConfigPath), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string script =
            R"({"head": {"redirect": ")" + c.target + R"("}, "default": {"redirect": ")" +
            c.target + R"("}})";
        HttpsTestServer& redirecting = Faulty(script);
        std::string failure;
        const ConfigResult result = FetchRemoteConfig(redirecting.Url("/moved.ini"), transfer, &failure);
        EXPECT_EQ(result.size(), c.followed ? 1u : 0u) << failure;
        if (!c.followed) {
            EXPECT_FALSE(plain.Asked(500ms)) << "the plain-http server was asked";
            EXPECT_FALSE(failure.empty());
        }
    }
}

TEST_F(RemoteConfigTest, EveryPackageCarriesThePinOfTheConfigurationThatNamedIt) {
    const std::string pinned(64, 'a');
    const std::string other(64, 'b');
    const auto withHash = [&](const std::string& hash) {
        return RemoteIni(Package(kProductPackage), "") + "CheckUpdateDownLoadSha256=" + hash + "\n";
    };
    // A fetch that fails offers no package at all, so none can be installed without the pin
    // an earlier configuration named; one that arrives offers its own pins only.
    const struct {
        const char* what;
        std::function<std::string()> serve;  // the address of the second fetch
        bool offers;                          // whether the second fetch offers the package
        std::optional<std::string> expected;  // then with this pin
    } cases[] = {
        {"the server answers an error page",
         [&] { return Url("/app_config/vcx/missing.ini"); }, false, {}},
        {"the server is down", [&] { return std::string("https://127.0.0.1:1") + kConfigPath; },
         false, {}},
        {"the file names only the offline page",
         [&] {
             WriteRemoteIni(RemoteIni("", ""));
             return ConfigUrl();
         },
         false, {}},
        {"a body over the limit",
         [&] {
             WriteRemoteIni(withHash(other) + ";" + std::string(kMaxRemoteConfigBytes, 'x'));
             return ConfigUrl();
         },
         false, {}},
        {"a new configuration without a hash",
         [&] {
             WriteRemoteIni(RemoteIni(Package(kProductPackage), ""));
             return ConfigUrl();
         },
         true, std::nullopt},
        {"a new configuration with another hash",
         [&] {
             WriteRemoteIni(withHash(other));
             return ConfigUrl();
         },
         true, other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRemoteIni(withHash(pinned));
        const ConfigResult first = FetchRemoteConfig(ConfigUrl(), transfer);
        ASSERT_EQ(first.size(), 1u);
        ASSERT_EQ(first.begin()->second.sha256, pinned);
        const ConfigResult second = FetchRemoteConfig(c.serve(), transfer);
        if (!c.offers) {
            EXPECT_TRUE(second.empty());
        } else {
            ASSERT_EQ(second.size(), 1u);
            EXPECT_EQ(second.begin()->second.sha256, c.expected);
        }
    }
}

TEST_F(RemoteConfigTest, ReadsTheRemoteFileAsTheCasesSay) {
    struct Case {
        const char* name;
        // Prepares the servers and returns the configuration address to fetch.
        std::function<std::string()> serve;
        std::function<PackageSizes()> expected;
        std::string offline;
    };
    const auto served = [this](const std::string& ini) {
        WriteRemoteIni(ini);
        return ConfigUrl();
    };
    const Case cases[] = {
        {"all three keys",
         [&] { return served(RemoteIni(Package(kProductPackage), Package(kFrameworkPackage))); },
         [&] {
             return PackageSizes{{Package(kProductPackage), ServedSize(kProductPackage)},
                                 {Package(kFrameworkPackage), ServedSize(kFrameworkPackage)}};
         },
         kOffline},
        {"only the offline page", [&] { return served(RemoteIni("", "")); },
         [] { return PackageSizes{}; }, kOffline},
        {"keys in another case are ignored",
         [&] {
             return served("[VeltranoCorvexa]\ndownloadurl=" + std::string(kOffline) +
                           "\ncheckupdatedownloadurl=" + Package(kProductPackage) + "\n");
         },
         [] { return PackageSizes{}; }, ""},
        {"no section",
         [&] {
             return served("DownLoadUrl=" + std::string(kOffline) +
                           "\nCheckUpdateDownLoadUrl=" + Package(kProductPackage) + "\n");
         },
         [] { return PackageSizes{}; }, ""},
        {"another section, entries without '=' or starting with it",
         [&] {
             return served("[Other]\nFrameworkUrl=" + Package(kFrameworkPackage) +
                           "\n[VeltranoCorvexa]\nCheckUpdateDownLoadUrl\n=x\nFrameworkUrl=" +
                           Package(kFrameworkPackage) + "\n");
         },
         [&] {
             return PackageSizes{{Package(kFrameworkPackage), ServedSize(kFrameworkPackage)}};
         },
         ""},
        {"an HTTP error page", [&] { return Url("/app_config/vcx/missing.ini"); },
         [] { return PackageSizes{}; }, ""},
        {"a body over 64 KiB",
         [&] {
             return served(RemoteIni(Package(kProductPackage), "") + ";" +
                           std::string(kMaxRemoteConfigBytes, 'x') + "\n");
         },
         [] { return PackageSizes{}; }, ""},
        {"a body cut off by the server",
         [&] {
             WriteRemoteIni(RemoteIni(Package(kProductPackage), ""));
             testing_support::WriteFile(Served() / "cut.ini",
                                        RemoteIni(Package(kProductPackage), ""));
             faulty = HttpsTestServer::StartFaultServer(
                 Served() / "cut.ini", R"({"default": {"drop_after": 60}})", Certificates());
             return faulty->Url(kConfigPath);
         },
         [] { return PackageSizes{}; }, ""},
        {"a probe without a length gives size 0",
         [&] {
             const std::string address =
                 Faulty(R"({"head": {"no_length": true}})").Url("/corvexa-setup.exe");
             return served(RemoteIni(address, Package(kFrameworkPackage)));
         },
         [&] {
             return PackageSizes{{faulty->Url("/corvexa-setup.exe"), 0},
                                 {Package(kFrameworkPackage), ServedSize(kFrameworkPackage)}};
         },
         kOffline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = c.serve();
        const Outcome outcome = Fetch(url, transfer);
        EXPECT_EQ(Sizes(outcome.result), c.expected());
        EXPECT_EQ(outcome.offline, c.offline);
        EXPECT_FALSE(std::filesystem::exists(machine.RuntimeDir() / "installFile.ini"));
    }
}

TEST_F(RemoteConfigTest, TwoKeysWithOneAddressGiveOneEntryAndOneProbe) {
    HttpsTestServer& server = Faulty("{}");
    const std::string address = server.Url("/corvexa-setup.exe");
    WriteRemoteIni(RemoteIni(address, address));
    const Outcome outcome = Fetch(ConfigUrl(), transfer);
    EXPECT_EQ(Sizes(outcome.result), (PackageSizes{{address, ServedSize(kProductPackage)}}));
    EXPECT_EQ(server.RequestLog().size(), 1u);
    EXPECT_NE(GetInstallPublic()->GetRemoteTime(L"corvexa-setup.exe"), 0);
    // The whole answer of the probe travels with the address, for the resume check.
    const RemoteFileInfo& remote = outcome.result.at(address);
    EXPECT_EQ(remote.time, GetInstallPublic()->GetRemoteTime(L"corvexa-setup.exe"));
    EXPECT_TRUE(remote.etag.starts_with("\"")) << remote.etag;
    EXPECT_FALSE(remote.lastModified.empty());
}

TEST_F(RemoteConfigTest, AnUnreachableOrUntrustedServerGivesAnEmptyMapWithinTheTimeOut) {
    WriteRemoteIni(RemoteIni(Package(kProductPackage), ""));
    const int closedPort = server->Port();
    const std::string trusted = ConfigUrl();
    struct Case {
        const char* name;
        std::string url;
        std::string caFile;
    };
    testing_support::TempDir otherAuthority;
    const Case cases[] = {
        {"untrusted certificate", trusted,
         testing_support::MakeTestCertificates(otherAuthority.Path()).string()},
        {"plain HTTP address", "http://127.0.0.1:" + std::to_string(closedPort) + kConfigPath,
         caFile.string()},
        {"closed port", "https://127.0.0.1:1" + std::string(kConfigPath), caFile.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferOptions options = transfer;
        options.caFile = c.caFile;
        const Outcome outcome = Fetch(c.url, options);
        EXPECT_TRUE(outcome.result.empty());
        EXPECT_EQ(outcome.offline, "");
        EXPECT_LT(outcome.took, 3500ms);
    }
}

TEST_F(RemoteConfigTest, TheManagerWaitsForAFetchStillRunningWhenItGoesAway) {
    testing_support::WriteFile(Served() / "slow.ini", RemoteIni(Package(kProductPackage), ""));
    auto stalling = HttpsTestServer::StartFaultServer(
        Served() / "slow.ini", R"({"default": {"stall_after": 10}})", Certificates());
    std::atomic<bool> handled{false};
    const auto started = Clock::now();
    {
        CMsgManager manager(transfer);
        manager.FetchConfigAsync(stalling->Url(kConfigPath), [&](const ConfigResult& result) {
            EXPECT_TRUE(result.empty());
            handled = true;
            return false;
        });
    }
    EXPECT_TRUE(handled);
    EXPECT_LT(Clock::now() - started, 5s);
}
