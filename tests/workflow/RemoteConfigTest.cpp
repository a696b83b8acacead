#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "WorkflowTestSupport.h"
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

Outcome Fetch(const std::string& url) {
    GetInstallPublic()->SetOfflineUrl(L"");
    const auto started = Clock::now();
    Outcome outcome;
    outcome.result = FetchRemoteConfig(url);
    outcome.took = Clock::now() - started;
    outcome.offline = ToUtf8(GetInstallPublic()->GetOfflineUrl());
    return outcome;
}

}  // namespace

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
        const Outcome outcome = Fetch(url);
        EXPECT_EQ(Sizes(outcome.result), c.expected());
        EXPECT_EQ(outcome.offline, c.offline);
        EXPECT_FALSE(std::filesystem::exists(machine.RuntimeDir() / "installFile.ini"));
    }
}

TEST_F(RemoteConfigTest, TwoKeysWithOneAddressGiveOneEntryAndOneProbe) {
    HttpsTestServer& server = Faulty("{}");
    const std::string address = server.Url("/corvexa-setup.exe");
    WriteRemoteIni(RemoteIni(address, address));
    const Outcome outcome = Fetch(ConfigUrl());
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
        TransferOptions options = GetTransferOptions();
        options.caFile = c.caFile;
        SetTransferOptions(options);
        const Outcome outcome = Fetch(c.url);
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
        CMsgManager manager;
        manager.FetchConfigAsync(stalling->Url(kConfigPath), [&](const ConfigResult& result) {
            EXPECT_TRUE(result.empty());
            handled = true;
            return false;
        });
    }
    EXPECT_TRUE(handled);
    EXPECT_LT(Clock::now() - started, 5s);
}
