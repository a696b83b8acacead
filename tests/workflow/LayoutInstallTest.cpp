#include <gtest/gtest.h>

#include <algorithm>

#include "WorkflowTestSupport.h"
#include "download/LayoutIni.h"
#include "platform/FileSha256.h"

using namespace workflow_tests;
using testing_support::BinDir;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::SplitLines;
using testing_support::WriteFile;

namespace fs = std::filesystem;

namespace {

std::string Sha256(const fs::path& file) {
    return platform::FileSha256(file).value_or("");
}

void FlipByte(const fs::path& file, std::size_t at) {
    std::string bytes = ReadFile(file);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    WriteFile(file, bytes);
}

// vcx-install against nginx with its access log, so a test can tell which packages were
// fetched; the layout folder and a copy of the program live in the private machine.
class LayoutInstallTest : public InstallationFixture {
protected:
    void SetUp() override {
        InstallationFixture::SetUp();
        fs::create_directories(Served());
        // A rate cap keeps the larger product of the layout test downloading long enough
        // for its progress lines.
        server = testing_support::HttpsTestServer::StartNginx(Served(),
                                                              {"2m", Certificates(), true});
        port = std::to_string(server->Port());
    }

    fs::path Layout() const { return machine.Root() / "layout"; }

    ProcessResult Run(std::vector<std::string> args, std::vector<std::string> env = {},
                      const fs::path& program = BinDir() / "vcx-install") {
        const auto config = WriteInstallerConfig("127.0.0.1:" + port);
        args.insert(args.begin(), {program.string(), "--config", config.string()});
        env.push_back("VCX_STANDIN_SETUP_STEP_MS=5");
        env.push_back("VCX_STANDIN_FRAMEWORK_STEP_MS=5");
        return RunProcess(args, env);
    }

    // GET requests nginx logged whose line names `part`.
    std::size_t Gets(const std::string& part) const {
        const auto log = server->AccessLog();
        return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const auto& line) {
            return line.find("\"GET ") != std::string::npos && line.find(part) != std::string::npos;
        }));
    }

    // A layout of both packages of `from` written as --layout writes it.
    void WriteLayout(const fs::path& folder, const fs::path& from) {
        LayoutIndex index;
        for (const char* name : {kFrameworkPackage, kProductPackage}) {
            fs::create_directories(folder);
            fs::copy_file(from / name, folder / name, fs::copy_options::overwrite_existing);
            index.packages.push_back({name, Url(std::string("/") + name),
                                      static_cast<std::uint32_t>(fs::file_size(folder / name)),
                                      Sha256(folder / name), 0});
        }
        WriteFile(folder / "layout.ini", FormatLayoutIni(index));
    }

    // A copy of vcx-install in a folder of its own, with the trusted certificates it checks
    // signatures against, so that files can be put beside it.
    fs::path ProgramCopy() {
        const fs::path folder = machine.Root() / "program";
        fs::create_directories(folder / "skin_anima");
        fs::copy(BinDir() / "skin_anima" / "trust", folder / "skin_anima" / "trust",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy_file(BinDir() / "vcx-install", folder / "vcx-install",
                      fs::copy_options::overwrite_existing);
        return folder;
    }

    std::string port;
};

TEST_F(LayoutInstallTest, LayoutIsMadeOnceAndInstallsWithTheServerStopped) {
    ServeBothPackages(4u << 20);
    const ProcessResult made = Run({"--layout", Layout().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    EXPECT_EQ(SplitLines(made.out, "fetch").size(), 2u) << made.out;
    EXPECT_FALSE(SplitLines(made.out, "download").empty()) << "progress lines: " << made.out;
    const auto index = ParseLayoutIni(ReadFile(Layout() / "layout.ini"));
    ASSERT_TRUE(index);
    EXPECT_EQ(index->configAddress, ConfigUrl());
    ASSERT_EQ(index->packages.size(), 2u);
    for (const char* name : {kFrameworkPackage, kProductPackage}) {
        const LayoutPackage* entry = index->Find(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->sha256, Sha256(Served() / name));
        EXPECT_EQ(entry->size, fs::file_size(Served() / name));
        EXPECT_EQ(entry->time, static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                   fs::last_write_time(Served() / name).time_since_epoch() -
                                   (fs::file_time_type::clock::now().time_since_epoch() -
                                    std::chrono::system_clock::now().time_since_epoch())).count()));
        EXPECT_EQ(Gets(name), 1u) << name;
    }
    EXPECT_FALSE(fs::exists(InstalledProgram())) << "a layout installs nothing";

    // Again: everything is there and verified, nothing is fetched.
    const ProcessResult again = Run({"--layout", Layout().string()});
    ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(SplitLines(again.out, "present").size(), 2u) << again.out;
    EXPECT_TRUE(SplitLines(again.out, "fetch").empty()) << again.out;
    EXPECT_EQ(Gets(kProductPackage), 1u);

    server.reset();
    const ProcessResult installed = Run({"--from", Layout().string()});
    EXPECT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    EXPECT_EQ(SplitLines(installed.out, "chosen    " + (Layout() / kProductPackage).string() +
                                            " (complete on disk").size(),
              1u)
        << installed.out;
    EXPECT_TRUE(fs::exists(InstalledProgram()));
}

TEST_F(LayoutInstallTest, LayoutThatCannotBeMadeSaysWhyAndExitsOne) {
    ServeBothPackages();
    fs::remove(Served() / kFrameworkPackage);  // the configuration names a file not there
    const ProcessResult made = Run({"--layout", Layout().string()});
    EXPECT_EQ(made.exitCode, 1) << made.out;
    EXPECT_NE(made.err.find("framework-web-installer.exe"), std::string::npos) << made.err;
    EXPECT_FALSE(fs::exists(Layout() / "layout.ini"));

    // A package whose signature does not verify never enters a layout.
    ServeBothPackages();
    FlipByte(Served() / kProductPackage, 100);
    const ProcessResult refused = Run({"--layout", Layout().string()});
    EXPECT_EQ(refused.exitCode, 1) << refused.out;
    EXPECT_NE(refused.err.find("corvexa-setup.exe is refused: its signature"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(Layout() / "layout.ini"));
    EXPECT_FALSE(fs::exists(Layout() / kProductPackage));

    const ProcessResult both = Run({"--layout", Layout().string(), "--from", Layout().string()});
    EXPECT_EQ(both.exitCode, 2);
}

// One byte changed in the layout's product package: without the server the run ends with the
// cause and runs nothing; with the server the package is downloaded instead.
TEST_F(LayoutInstallTest, TamperedLayoutPackageIsNeverRun) {
    ServeBothPackages();
    WriteLayout(Layout(), Served());
    FlipByte(Layout() / kProductPackage, 1000);

    const std::string serverPort = port;
    port = "1";  // the configuration server is down
    const ProcessResult offline = Run({"--from", Layout().string()});
    EXPECT_EQ(offline.exitCode, 1) << offline.out;
    EXPECT_TRUE(offline.err.starts_with(
        "vcx-install: corvexa-setup.exe cannot be installed from the layout in " +
        Layout().string() + "/ (its SHA-256 in the layout in " + Layout().string() + "/ is " +
        Sha256(Layout() / kProductPackage) + ", layout.ini names " +
        Sha256(Served() / kProductPackage) +
        ") and the configuration server cannot be reached to download it (https://127.0.0.1:1/"))
        << offline.err;
    EXPECT_EQ(std::ranges::count(offline.err, '\n'), 1) << offline.err;
    EXPECT_TRUE(SplitLines(offline.out, "install").empty()) << "nothing ran: " << offline.out;
    EXPECT_FALSE(fs::exists(InstalledProgram()));

    port = serverPort;
    const ProcessResult online = Run({"--from", Layout().string()});
    EXPECT_EQ(online.exitCode, 0) << online.out << online.err;
    EXPECT_EQ(Gets(kProductPackage), 1u);
    EXPECT_EQ(Gets(kFrameworkPackage), 0u) << "the framework came from the layout";
    EXPECT_TRUE(fs::exists(InstalledProgram()));
}

struct BesideCase {
    const char* what;
    bool hashInConfig;
    bool tampered;
    bool used;
};

class BesideTheProgramTest : public LayoutInstallTest,
                             public testing::WithParamInterface<BesideCase> {};

// A package the user put next to the installer counts only when it is the package.
TEST_P(BesideTheProgramTest, PackageBesideTheProgramIsUsedOnlyWhenVerified) {
    const BesideCase& c = GetParam();
    ServeBothPackages();
    std::string ini = RemoteIni(Url(std::string("/") + kProductPackage),
                                Url(std::string("/") + kFrameworkPackage));
    if (c.hashInConfig) {
        ini += "CheckUpdateDownLoadSha256=" + Sha256(Served() / kProductPackage) + "\n";
    }
    WriteRemoteIni(ini);
    const fs::path program = ProgramCopy();
    fs::copy_file(Served() / kProductPackage, program / kProductPackage);
    if (c.tampered) {
        FlipByte(program / kProductPackage, 1000);
    }
    const ProcessResult run = Run({}, {}, program / "vcx-install");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(Gets(kProductPackage), c.used ? 0u : 1u) << run.out;
    EXPECT_EQ(SplitLines(run.out, "chosen    " + (program / kProductPackage).string()).size(),
              c.used ? 1u : 0u)
        << run.out;
    EXPECT_TRUE(fs::exists(InstalledProgram()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BesideTheProgramTest,
    testing::Values(BesideCase{"the configuration's hash matches", true, false, true},
                    BesideCase{"a changed byte against the configuration's hash", true, true, false},
                    BesideCase{"no hash, the size and signature are right", false, false, true},
                    BesideCase{"no hash, a changed byte breaks the signature", false, true, false}),
    testing_support::NameFromWhat{});

// A layout served over https: the packages come from it, not from the configuration's
// addresses, also when the configuration server is down.
TEST_F(LayoutInstallTest, HttpsLayoutNamedByTheEnvironmentIsDownloadedFrom) {
    ServePackage(kProductPackage, Served() / "pkgs");
    ServePackage(kFrameworkPackage, Served() / "pkgs");
    WriteRemoteIni(RemoteIni(Url(std::string("/pkgs/") + kProductPackage),
                             Url(std::string("/pkgs/") + kFrameworkPackage)));
    WriteLayout(Served() / "layout", Served() / "pkgs");
    const std::string source = "VCX_PACKAGE_SOURCE=" + Url("/layout/");

    const ProcessResult run = Run({}, {source});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(Gets("/layout/" + std::string(kProductPackage)), 1u);
    EXPECT_EQ(Gets("/pkgs/"), 0u);
    EXPECT_TRUE(fs::exists(InstalledProgram()));

    fs::remove_all(machine.Root() / "programs");
    fs::remove_all(Downloads());
    fs::create_directories(Downloads());
    port = "1";
    const ProcessResult noConfig = Run({}, {source});
    EXPECT_EQ(noConfig.exitCode, 0) << noConfig.out << noConfig.err;
    EXPECT_EQ(Gets("/layout/" + std::string(kProductPackage)), 2u);
    EXPECT_TRUE(fs::exists(InstalledProgram()));

    // A layout.ini the server serves damaged is not used: the configuration's addresses are.
    port = std::to_string(server->Port());
    WriteFile(Served() / "layout" / "layout.ini", "[Layout]\npackages=1\n[Package1]\nfile=../x\n");
    fs::remove_all(machine.Root() / "programs");
    fs::remove_all(Downloads());
    fs::create_directories(Downloads());
    const ProcessResult damaged = Run({}, {source});
    EXPECT_EQ(damaged.exitCode, 0) << damaged.out << damaged.err;
    EXPECT_EQ(Gets("/pkgs/" + std::string(kProductPackage)), 1u);
}

}  // namespace
