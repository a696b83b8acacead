#include <gtest/gtest.h>

#include "WorkflowTestSupport.h"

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
