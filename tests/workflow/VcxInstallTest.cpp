#include <gtest/gtest.h>
#include <unistd.h>

#include "WorkflowTestSupport.h"
#include "app/InstallPublic.h"
#include "app/TextConversion.h"

using namespace workflow_tests;
using testing_support::BinDir;
using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::SplitLines;

namespace {

// vcx-install run as a user would, with a Config.ini that points at the fixture's server.
class VcxInstallTest : public InstallationFixture {
protected:
    ProcessResult RunInstaller(const std::string& configHost) {
        const auto config = WriteInstallerConfig(configHost);
        return RunProcess({(BinDir() / "vcx-install").string(), "--config", config.string()},
                          {"VCX_STANDIN_SETUP_STEP_MS=5", "VCX_STANDIN_FRAMEWORK_STEP_MS=5"});
    }
};

}  // namespace

TEST_F(VcxInstallTest, InstallsFromThePackageServerAndPrintsEachEvent) {
    ServeBothPackages();
    const ProcessResult run = RunInstaller("127.0.0.1:" + std::to_string(server->Port()));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto stages = SplitLines(run.out, "stage");
    ASSERT_EQ(stages.size(), 3u) << run.out;
    EXPECT_NE(stages[0].find("MSG_STEP_MERGE"), std::string::npos);
    EXPECT_NE(stages[1].find("MSG_STEP_DOWNLOAD"), std::string::npos);
    EXPECT_NE(stages[2].find("MSG_STEP_INSTALL_OK"), std::string::npos);
    const auto progress = SplitLines(run.out, "download");
    ASSERT_FALSE(progress.empty());
    EXPECT_NE(progress.back().find("100.00%"), std::string::npos);
    EXPECT_FALSE(SplitLines(run.out, "install   Framework").empty());
    EXPECT_TRUE(std::filesystem::exists(InstalledProgram()));
}

TEST_F(VcxInstallTest, FailsWithOneLineWhenNoConfigurationArrives) {
    ServeBothPackages();
    const ProcessResult run = RunInstaller("127.0.0.1:1");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.starts_with("vcx-install: the remote configuration names no package ("))
        << run.err;
    EXPECT_NE(run.err.find("Couldn't connect to server"), std::string::npos) << run.err;
    EXPECT_EQ(std::ranges::count(run.err, '\n'), 1) << run.err;
    EXPECT_TRUE(SplitLines(run.out, "stage").empty());
}

// An ordinary account with nothing set but its home folder: the product lands in that
// account's data folder and its uninstall entry in that account's registry store, where the
// next run looks for an earlier installation. Root's /opt and store are not touched.
TEST_F(VcxInstallTest, AnOrdinaryAccountWithOnlyAHomeInstallsIntoItsOwnFolders) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "running as another account needs root";
    }
    ServeBothPackages();
    // An account of its own for this run, so that its runtime folder is not shared.
    const std::string uid = std::to_string(61000 + ::getpid() % 3000);
    const auto home = machine.Root() / "user";
    std::filesystem::create_directories(home);
    std::filesystem::permissions(machine.Root(), std::filesystem::perms::owner_all |
                                                     std::filesystem::perms::group_exec |
                                                     std::filesystem::perms::others_exec);
    ASSERT_EQ(::chown(home.c_str(), std::stoi(uid), std::stoi(uid)), 0);
    const auto config = WriteInstallerConfig("127.0.0.1:" + std::to_string(server->Port()));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(machine.Root())) {
        if (entry.is_directory() && entry.path() != home) {
            std::filesystem::permissions(
                entry.path(),
                std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                std::filesystem::perm_options::add);
        } else if (entry.is_regular_file()) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::others_read,
                                         std::filesystem::perm_options::add);
        }
    }

    const ProcessResult run =
        RunProcess({"/usr/bin/setpriv", "--reuid=" + uid, "--regid=" + uid, "--clear-groups",
                    "/usr/bin/env", "-i", "HOME=" + home.string(), "VCX_STANDIN_SETUP_STEP_MS=5",
                    "VCX_STANDIN_FRAMEWORK_STEP_MS=5", (BinDir() / "vcx-install").string(),
                    "--config", config.string()});
    std::error_code ignored;
    std::filesystem::remove_all("/tmp/vcx-" + uid, ignored);

    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto folder = home / ".local" / "share" / "VeltranoCorvexa";
    EXPECT_FALSE(SplitLines(run.out, "folder    " + folder.string()).empty()) << run.out;
    EXPECT_TRUE(std::filesystem::exists(folder / "Veltrano Corvexa")) << run.out;
    testing_support::ScopedEnv store("VCX_REGISTRY_ROOT",
                                     (home / ".local" / "state" / "vcx-registry").string());
    const std::string location = ToUtf8(GetInstallPublic()->ReadInstallLocation());
    EXPECT_EQ(location.substr(0, location.find_last_not_of('/') + 1), folder.string())
        << "the uninstall entry is in the account's own store";
}

TEST_F(VcxInstallTest, ServerChosenTextReachesTheTerminalAndTheLogPrintableAndWithoutSecrets) {
    ServeBothPackages();
    // A product address with credentials, a token and terminal commands (set the title, clear
    // the screen, a C1 control sequence), naming a file the server does not have: its size is
    // unknown, so the address ends up in the failure line too.
    const std::string hostile = "https://user:secret@127.0.0.1:" + std::to_string(server->Port()) +
                                "/\x1b]0;owned\x07\x1b[2J\xc2\x9b" "31mcorvexa-setup.exe?token=t0ken";
    WriteRemoteIni(RemoteIni(hostile, Url("/" + std::string(kFrameworkPackage))));
    const ProcessResult run = RunInstaller("127.0.0.1:" + std::to_string(server->Port()));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string log = testing_support::ReadFile(machine.Root() / "home" / ".local" / "state" /
                                                      "veltrano-corvexa" / "online-installer.log");
    EXPECT_NE(log.find(" is unknown"), std::string::npos) << log;
    for (const auto& [where, text] : {std::pair{"stdout", run.out}, std::pair{"stderr", run.err},
                                      std::pair{"log", log}}) {
        SCOPED_TRACE(where);
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
        EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos) << text;
        EXPECT_EQ(text.find("secret"), std::string::npos) << text;
        EXPECT_EQ(text.find("t0ken"), std::string::npos) << text;
    }
    EXPECT_NE(run.err.find("the size of https://127.0.0.1:"), std::string::npos) << run.err;
    EXPECT_EQ(std::ranges::count(run.err, '\n'), 1) << run.err;
}
