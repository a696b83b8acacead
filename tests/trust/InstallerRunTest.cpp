#include <gtest/gtest.h>

#include "WorkflowTestSupport.h"
#include "platform/FileSha256.h"
#include "support/ProxyTestServer.h"

using namespace workflow_tests;
using testing_support::BinDir;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::WriteFile;

namespace {

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The headless installer against the fixture's server, with hash keys in the remote
// configuration.
class InstallerRunTest : public InstallationFixture {
protected:
    void SetUp() override {
        InstallationFixture::SetUp();
        ServeBothPackages();
        productSha256_ = *platform::FileSha256(Served() / kProductPackage);
        frameworkSha256_ = *platform::FileSha256(Served() / kFrameworkPackage);
    }

    void NameHashes(const std::string& productKeyValue, const std::string& frameworkKeyValue) {
        std::string ini = RemoteIni(Url("/" + std::string(kProductPackage)),
                                    Url("/" + std::string(kFrameworkPackage)));
        ini += "CheckUpdateDownLoadSha256=" + productKeyValue + "\n";
        ini += "FrameworkSha256=" + frameworkKeyValue + "\n";
        WriteRemoteIni(ini);
    }

    ProcessResult RunInstaller(std::vector<std::string> environment = {},
                               const std::string& caBundle = "../tls/ca.pem") {
        for (const auto& fixed : {"VCX_STANDIN_SETUP_STEP_MS=5", "VCX_STANDIN_FRAMEWORK_STEP_MS=5",
                                  "http_proxy=", "HTTP_PROXY=", "all_proxy=", "ALL_PROXY="}) {
            environment.push_back(fixed);
        }
        environment.push_back("XDG_STATE_HOME=" + StateFolder().string());
        const auto config = machine.Root() / "vcx-install" / "Config.ini";
        WriteFile(config, "[Config]\nconfig_host=127.0.0.1:" + std::to_string(server->Port()) +
                              "\nca_bundle=" + caBundle +
                              "\n"
                              "install_software_defaultdir_name=/VeltranoCorvexa\n"
                              "install_software_defaultexe_name=/Veltrano Corvexa\n"
                              "insatll_software_name=corvexa-setup\n"
                              "install_netframe_name=framework-web-installer\n"
                              "corvexa-setup.exe=CConfigOLInteract\n"
                              "framework-web-installer.exe=CCInnosetupOLInteract,Framework\n");
        return RunProcess({(BinDir() / "vcx-install").string(), "--verbose", "--processors", "2",
                           "--config", config.string()},
                          environment);
    }

    // Changes one byte of `path` in place, keeping its size and modification time.
    static void ChangeOneByte(const std::filesystem::path& path) {
        const auto time = std::filesystem::last_write_time(path);
        std::string bytes = ReadFile(path);
        bytes[bytes.size() / 2] ^= 0x01;
        WriteFile(path, bytes);
        std::filesystem::last_write_time(path, time);
    }

    std::filesystem::path StateFolder() const { return machine.Root() / "state"; }
    std::string InstallerLog() const {
        return ReadFile(StateFolder() / "veltrano-corvexa" / "online-installer.log");
    }

    std::filesystem::path DownloadedProduct() const { return Downloads() / kProductPackage; }

    std::string productSha256_;
    std::string frameworkSha256_;
};

}  // namespace

TEST_F(InstallerRunTest, AHashTheBytesMatchInstallsInAnyCaseAndAMalformedOneIsIgnored) {
    const struct {
        const char* name;
        std::string product;
        std::string framework;
        const char* logged;
    } cases[] = {
        {"matching", productSha256_, frameworkSha256_, "SHA-256 " /* ... matches */},
        {"upper-case hex", Upper(productSha256_), Upper(frameworkSha256_), " matches"},
        {"malformed", productSha256_.substr(0, 40), "not-a-hash",
         "CheckUpdateDownLoadSha256 is not 64 hex digits"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(Downloads());
        std::filesystem::create_directories(Downloads());
        NameHashes(c.product, c.framework);
        const ProcessResult run = RunInstaller();
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.out << run.err;
        EXPECT_TRUE(Contains(run.err, c.logged)) << c.name << "\n" << run.err;
        EXPECT_EQ(platform::FileSha256(DownloadedProduct()), productSha256_) << c.name;
    }
}

TEST_F(InstallerRunTest, BytesOtherThanTheHashNamesEndAsAFailedDownloadThatARetryRepairs) {
    NameHashes(productSha256_, frameworkSha256_);
    const std::string good = ReadFile(Served() / kProductPackage);
    ChangeOneByte(Served() / kProductPackage);

    const ProcessResult refused = RunInstaller();
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_TRUE(Contains(refused.err,
                         "vcx-install: a package arrived with bytes other than its "
                         "SHA-256 names"))
        << refused.err;
    EXPECT_TRUE(Contains(refused.err, "differs from the configuration's " + productSha256_))
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(InstalledProgram()));
    for (const auto& entry : std::filesystem::directory_iterator(Downloads())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(kProductPackage))
            << entry.path() << " was left behind";
    }

    WriteFile(Served() / kProductPackage, good);
    const ProcessResult retried = RunInstaller();
    EXPECT_EQ(retried.exitCode, 0) << retried.out << retried.err;
    EXPECT_EQ(platform::FileSha256(DownloadedProduct()), productSha256_);
    EXPECT_TRUE(std::filesystem::exists(InstalledProgram()));
}

TEST_F(InstallerRunTest, AReusedPackageChangedOnDiskIsDownloadedAgain) {
    NameHashes(productSha256_, frameworkSha256_);
    const ProcessResult first = RunInstaller();
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;

    const ProcessResult untouched = RunInstaller();
    ASSERT_EQ(untouched.exitCode, 0) << untouched.out << untouched.err;
    EXPECT_TRUE(Contains(untouched.out, DownloadedProduct().string() + " (complete on disk"))
        << untouched.out;

    ChangeOneByte(DownloadedProduct());
    const ProcessResult again = RunInstaller();
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_TRUE(Contains(again.out, DownloadedProduct().string() + " (to download)")) << again.out;
    EXPECT_EQ(platform::FileSha256(DownloadedProduct()), productSha256_);
}

TEST_F(InstallerRunTest, TheLogOfAFailedRunNamesTheCauseInOneLine) {
    testing_support::TempDir otherAuthority;
    const auto untrusted = testing_support::MakeTestCertificates(otherAuthority.Path());
    const ProcessResult run = RunInstaller({}, untrusted.string());
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string log = InstallerLog();
    EXPECT_TRUE(Contains(log, " configuration: certificate not trusted for 127.0.0.1\n")) << log;
    EXPECT_TRUE(Contains(log, " outcome: failed: the remote configuration names no package"))
        << log;
    EXPECT_TRUE(log.starts_with("=== run ")) << log;
}

TEST_F(InstallerRunTest, TheWholeRunGoesThroughTheProxyUnlessNoProxyNamesTheHost) {
    const auto proxy = testing_support::ProxyTestServer::Start();
    const std::string serverAddress = "127.0.0.1:" + std::to_string(server->Port());
    const struct {
        const char* name;
        std::vector<std::string> environment;
        bool tunnelled;
    } cases[] = {
        {"through the proxy", {"https_proxy=" + proxy->Url(), "HTTPS_PROXY=", "no_proxy="}, true},
        {"no_proxy names the host",
         {"https_proxy=" + proxy->Url(), "HTTPS_PROXY=", "no_proxy=127.0.0.1"},
         false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(Downloads());
        std::filesystem::create_directories(Downloads());
        const std::size_t before = proxy->Tunnels().size();
        const ProcessResult run = RunInstaller(c.environment);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.out << run.err;
        EXPECT_EQ(platform::FileSha256(DownloadedProduct()), productSha256_) << c.name;
        const auto tunnels = proxy->Tunnels();
        const std::vector<std::string> fresh(tunnels.begin() + before, tunnels.end());
        if (c.tunnelled) {
            // The configuration, the probes of both packages and their segments.
            EXPECT_GE(fresh.size(), 5u) << c.name;
            EXPECT_EQ(std::count(fresh.begin(), fresh.end(), serverAddress),
                      static_cast<long>(fresh.size()))
                << c.name;
        } else {
            EXPECT_TRUE(fresh.empty()) << c.name;
        }
    }
}
