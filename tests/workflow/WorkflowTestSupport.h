#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/HttpsTestServer.h"
#include "support/TestSupport.h"
#include "workflow/MsgManager.h"

// What tests reach inside a manager: a segment reported finished a second time, as a worker
// finishing together with the last one does (no real schedule produces it on demand), and
// the end of the walks asked so far.
class MsgManagerTestAccess {
public:
    static void ReportSegmentFinished(CMsgManager& manager, const std::wstring& target) {
        manager.OnSegmentFinished(target);
    }
    static void JoinWalks(CMsgManager& manager) { manager.download.JoinWalks(); }
};

namespace workflow_tests {

inline constexpr const char* kProductPackage = "corvexa-setup.exe";
inline constexpr const char* kFrameworkPackage = "framework-web-installer.exe";

// The remote configuration naming `product` and `framework` (full addresses, "" to leave a
// key out) and an offline page.
std::string RemoteIni(const std::string& product, const std::string& framework,
                      const std::string& offline = "https://127.0.0.1/offline.html");

// One of the build's signed packages copied into `folder`, or, with `size`, the product
// package padded and signed again to exactly `size` bytes.
std::filesystem::path ServePackage(const std::string& name, const std::filesystem::path& folder,
                                   std::uint64_t size = 0);

// Everything the manager sees of one machine: registry store and runtime folder, a home
// folder (Downloads), an installation folder, Config.ini, and a folder an nginx on loopback
// serves, with the remote configuration at its fixed path. `transfer` trusts the server's
// authority and retries after 50 ms: the options of every fetch, probe and worker a test makes.
class InstallationFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts nginx over Served() (once) and returns the address of `path` on it.
    std::string Url(const std::string& path);
    std::filesystem::path Served() const { return machine.Root() / "served"; }
    std::filesystem::path Downloads() const { return machine.Root() / "home" / "Downloads"; }
    std::filesystem::path InstalledProgram() const;
    std::string ConfigUrl() { return Url(kConfigPath); }
    void WriteRemoteIni(const std::string& text);
    // Both signed packages served and named by the remote configuration.
    void ServeBothPackages(std::uint64_t productSize = 0);
    std::filesystem::path Certificates() const { return machine.Root() / "tls"; }
    // The headless installer's Config.ini in a folder of its own beside Certificates(),
    // naming `configHost` and trusting `caBundle` (relative to that folder); returns its path.
    std::filesystem::path WriteInstallerConfig(const std::string& configHost,
                                               const std::string& caBundle = "../tls/ca.pem");

    static constexpr const char* kConfigPath = "/app_config/vcx/cx-update-checking.ini";

    testing_support::IsolatedMachine machine;
    std::unique_ptr<testing_support::ScopedEnv> home;
    std::unique_ptr<testing_support::ScopedEnv> programs;
    std::unique_ptr<testing_support::HttpsTestServer> server;
    std::filesystem::path caFile;
    TransferOptions transfer;
};

// What a manager published, from whichever thread, with a bounded wait for the end.
class EventLog {
public:
    struct Progress {
        _tagDownloadInfo record;
        std::chrono::steady_clock::time_point at;
    };

    CMsgManager::ProgressHandler OnProgress();
    CMsgManager::StageHandler OnStage();
    CMsgManager::FailureHandler OnFailure();

    // Waits until a stage event `step` or a failure arrived; false when the time ran out.
    bool WaitForStage(E_MSG_STEP step, std::chrono::seconds limit = std::chrono::seconds(120));
    // Waits until `count` failures arrived.
    bool WaitForFailure(std::chrono::seconds limit = std::chrono::seconds(60),
                        std::size_t count = 1);
    // Waits for MSG_STEP_INSTALL_OK or MSG_STEP_INSTALL_FAIL.
    bool WaitForEnd(std::chrono::seconds limit = std::chrono::seconds(120));

    std::vector<E_MSG_STEP> Stages() const;
    std::vector<std::int32_t> Failures() const;
    std::vector<Progress> ProgressRecords() const;
    PackageFileMap DownloadedPackages() const;

private:
    bool WaitUntil(std::chrono::seconds limit, const std::function<bool()>& done);

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<E_MSG_STEP> stages;
    std::vector<std::int32_t> failures;
    std::vector<Progress> progress;
    PackageFileMap downloaded;
};

}  // namespace workflow_tests
