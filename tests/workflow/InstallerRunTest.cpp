/*
 * End-to-end tests of the headless installer binary, run through env(1) against an nginx fixture
 * serving a signed product and a framework package. SetUp serves the packages and records their
 * SHA-256 values, and NameHashes rewrites the remote configuration with chosen hash keys. Each
 * test then runs the installer and checks its exit code, stderr, log file, downloaded bytes or
 * server counters. Subclasses change the product size and serving rate in their constructors,
 * before SetUp reads them. KillAtSixtyPercent kills a run partway through its download so the next
 * run can be measured.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "WorkflowTestSupport.h"
#include "installers/FrameworkCheck.h"
#include "platform/FileSha256.h"
#include "support/ProxyTestServer.h"

using namespace workflow_tests;
using testing_support::BinDir;
using testing_support::Contains;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::SplitLines;
using testing_support::Upper;
using testing_support::WriteFile;

namespace {

// The headless installer against the fixture's server, with hash keys in the remote
// configuration.
class InstallerRunTest : public InstallationFixture {
protected:
    // The base SetUp runs first so the machine folders exist, and nginx starts before any package
    // is written into the served folder.
    void SetUp() override {
        InstallationFixture::SetUp();
        std::filesystem::create_directories(Served());
        server = testing_support::HttpsTestServer::StartNginx(Served(), serverOptions_);
        // productSize_ is 0 in the base fixture. Only a size above 100 MiB takes the cached path
        // (KilledRunTest's 300 MiB does, the 24, 4 and 3 MiB fixtures do not), and that path
        // writes the remote configuration itself.
        if (productSize_ > kCachedAbove) {
            ServeCachedProduct();
            ServePackage(kFrameworkPackage, Served());
            WriteRemoteIni(RemoteIni(Url("/" + std::string(kProductPackage)),
                                     Url("/" + std::string(kFrameworkPackage))));
        } else {
            ServeBothPackages(productSize_);
        }
        // The hashes are taken from the files actually served, so every comparison in the tests
        // matches the bytes nginx sends. The dereference requires both packages to exist at this
        // point.
        productSha256_ = *platform::FileSha256(Served() / kProductPackage);
        frameworkSha256_ = *platform::FileSha256(Served() / kFrameworkPackage);
    }

    // Values are written verbatim after the two package URLs, so a test can pass upper-case,
    // truncated or non-hex hash values.
    void NameHashes(const std::string& productKeyValue, const std::string& frameworkKeyValue) {
        std::string ini = RemoteIni(Url("/" + std::string(kProductPackage)),
                                    Url("/" + std::string(kFrameworkPackage)));
        ini += "CheckUpdateDownLoadSha256=" + productKeyValue + "\n";
        ini += "FrameworkSha256=" + frameworkKeyValue + "\n";
        WriteRemoteIni(ini);
    }

    // The headless installer's command line, its environment first (through env(1)).
    std::vector<std::string> InstallerCommand(std::vector<std::string> environment,
                                              const std::string& caBundle = "../tls/ca.pem",
                                              int processors = 2) {
        // The configuration is rewritten on each call with the server's current port and the given
        // CA bundle path.
        const auto config =
            WriteInstallerConfig("127.0.0.1:" + std::to_string(server->Port()), caBundle);
        // The http and all proxy variables are cleared so the host's settings cannot reroute a
        // run. https_proxy is left alone so the proxy test can set it. XDG_STATE_HOME matches
        // StateFolder, so InstallerLog reads what this run wrote.
        std::vector<std::string> command = {"/usr/bin/env",
                                            "VCX_STANDIN_SETUP_STEP_MS=5",
                                            "VCX_STANDIN_FRAMEWORK_STEP_MS=5",
                                            "http_proxy=",
                                            "HTTP_PROXY=",
                                            "all_proxy=",
                                            "ALL_PROXY=",
                                            "XDG_STATE_HOME=" + StateFolder().string()};
        // env applies assignments in order, so the caller's entries override the defaults above.
        // For example, the swap test's VCX_STANDIN_SETUP_STEP_MS=100 replaces the 5.
        command.insert(command.end(), environment.begin(), environment.end());
        // The installer path is the first argument that is not an assignment, so env runs it with
        // everything after it as its arguments.
        command.insert(command.end(),
                       {(BinDir() / "vcx-install").string(), "--verbose", "--processors",
                        std::to_string(processors), "--config", config.string()});
        return command;
    }

    ProcessResult RunInstaller(std::vector<std::string> environment = {},
                               const std::string& caBundle = "../tls/ca.pem", int processors = 2) {
        return RunProcess(InstallerCommand(std::move(environment), caBundle, processors));
    }

    // Changes one byte of `path` in place, keeping its size and modification time.
    static void ChangeOneByte(const std::filesystem::path& path) {
        // The time is saved before the write, which would otherwise move it.
        const auto time = std::filesystem::last_write_time(path);
        std::string bytes = ReadFile(path);
        // Flips the lowest bit of the middle byte; for a 24 MiB file that is the byte at offset 12
        // MiB. The length is unchanged, and with the time restored, only hashing the contents can
        // notice the change.
        bytes[bytes.size() / 2] ^= 0x01;
        WriteFile(path, bytes);
        std::filesystem::last_write_time(path, time);
    }

    std::filesystem::path StateFolder() const { return machine.Root() / "state"; }
    std::string InstallerLog() const {
        return ReadFile(StateFolder() / "veltrano-corvexa" / "online-installer.log");
    }

    std::filesystem::path DownloadedProduct() const { return Downloads() / kProductPackage; }

    // Signing a large package takes minutes on a loaded machine: one signed copy a size and
    // build is kept beside the build's packages and linked into the served folder.
    static constexpr std::uint64_t kCachedAbove = 100ull << 20;
    // The cache name holds the product size and the unsigned bundle's build time in seconds. A
    // rebuilt bundle or another size therefore gets a new file: 300 MiB puts 314572800 in the
    // name.
    void ServeCachedProduct() {
        const auto unsignedBundle = BinDir().parent_path() / "packages" / "corvexa-setup.unsigned";
        const auto built = std::filesystem::last_write_time(unsignedBundle).time_since_epoch();
        const auto cache = BinDir().parent_path() / "test-cache";
        const auto cached =
            cache /
            ("corvexa-setup-" + std::to_string(productSize_) + "-" +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(built).count()) +
             ".exe");
        if (!std::filesystem::exists(cached)) {
            // The package is built under cache/making and then renamed, so the cached name only
            // ever refers to a finished file. An interrupted build is never mistaken for a cached
            // one.
            const auto made = ServePackage(kProductPackage, cache / "making", productSize_);
            std::filesystem::rename(made, cached);
        }
        // Served read-only: nothing of the test writes to the served product.
        std::filesystem::create_hard_link(cached, Served() / kProductPackage);
    }

    // The bytes of the product's segment files in Downloads.
    std::uint64_t SegmentBytes() const {
        // Probes the segment files _0 to _15. A missing file adds 0 through the error code instead
        // of throwing, so polling works while the installer creates or removes segments. A segment
        // past index 15 would not be counted.
        std::uint64_t total = 0;
        for (int index = 0; index < 16; ++index) {
            std::error_code error;
            const auto size = std::filesystem::file_size(
                Downloads() / (std::string(kProductPackage) + "_" + std::to_string(index)), error);
            total += error ? 0 : size;
        }
        return total;
    }

    // The product's GET requests nginx has logged.
    std::size_t ProductRequests() const {
        // Matches lines that hold a GET of a path starting with the product name. nginx writes a
        // line when a request ends, so the count rises as cut-off transfers close.
        const auto log = server->AccessLog();
        return std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return Contains(line, "\"GET /" + std::string(kProductPackage));
        });
    }

    // The condition is tested before the deadline, so a condition that is already true passes even
    // when the limit has been exceeded.
    static bool WaitFor(std::chrono::seconds limit, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Starts the installer planning for 4 processors, kills it (SIGKILL) once 60 % of the
    // product's bytes are on disk, and waits until nginx logged every cut-off transfer.
    // Returns the bytes that were still missing.
    std::uint64_t KillAtSixtyPercent(std::size_t productSegments) {
        const std::uint64_t size = std::filesystem::file_size(Served() / kProductPackage);
        {
            // Within this scope the child process is ended before the request wait below. The
            // caller passes the segment count that 4 processors produce for its product: 4 for 300
            // MiB, 1 for 24 MiB.
            testing_support::ChildProcess installer(InstallerCommand({}, "../tls/ca.pem", 4));
            // Multiplying first keeps integer precision: 314572800 * 6 / 10 gives 188743680 bytes.
            // Dividing 6 by 10 first would give 0.
            EXPECT_TRUE(WaitFor(std::chrono::seconds(120),
                                [&] { return SegmentBytes() >= size * 6 / 10; }));
            ::kill(installer.Pid(), SIGKILL);
            installer.Terminate();
        }
        // Waits until every cut-off GET has been logged, so the server's byte counters are settled
        // before the caller records them.
        EXPECT_TRUE(WaitFor(std::chrono::seconds(30),
                            [&] { return ProductRequests() == productSegments; }));
        // Read after the wait, so this is the final amount on disk. The difference from the size
        // is what a resumed run has to fetch.
        const std::uint64_t kept = SegmentBytes();
        EXPECT_LT(kept, size);
        return size - kept;
    }

    // The subclasses that limit the rate replace these values in their constructors, which run
    // before SetUp starts nginx with them.
    testing_support::HttpsTestServer::NginxOptions serverOptions_{"", Certificates(), false};
    std::uint64_t productSize_ = 0;
    std::string productSha256_;
    std::string frameworkSha256_;
};

// A 300 MiB product served at 15 MiB/s a connection, so that a kill lands near 60 %.
class KilledRunTest : public InstallerRunTest {
protected:
    // 15 MiB/s per connection over 4 segments fills 60 % of 300 MiB in a few seconds, long enough
    // for the polling to stop near that point.
    KilledRunTest() {
        serverOptions_ = {"15m", Certificates(), true};
        productSize_ = 300ull << 20;
    }
};

// A 24 MiB product (one segment) at 4 MiB/s.
class ChangedPackageRunTest : public InstallerRunTest {
protected:
    ChangedPackageRunTest() {
        serverOptions_ = {"4m", Certificates(), true};
        productSize_ = 24ull << 20;
    }
};

// A 4 MiB product in two segments at 1 MiB/s each: a run downloads for about two seconds.
class TwoRunsTest : public InstallerRunTest {
protected:
    TwoRunsTest() {
        serverOptions_ = {"1m", Certificates(), true};
        productSize_ = 4ull << 20;
    }
};

// A 3 MiB product, larger than the whole runtime folder of the test.
class SmallRuntimeRunTest : public InstallerRunTest {
protected:
    SmallRuntimeRunTest() { productSize_ = 3ull << 20; }
};

// The wait status as the exit code, or -1 for a program a signal ended.
int ExitCodeOf(int status) {
    // WIFEXITED is false for a process ended by a signal, so -1 separates a kill from any real
    // exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(InstallerRunTest, AHashTheBytesMatchInstallsInAnyCaseAndAMalformedOneIsIgnored) {
    // Each case clears Downloads so the product is fetched again rather than reused. The truncated
    // value is 40 hex digits against the 64 required, so it is reported and ignored, and the
    // install still succeeds with the served bytes.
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
    // The configured hash is the good one, and the served file then differs by one byte with the
    // same size and time, so only the SHA-256 check can refuse it.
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
    // Any file whose name starts with the product name, whether the joined package or a _N
    // segment, would mean the refused bytes were kept for the retry.
    for (const auto& entry : std::filesystem::directory_iterator(Downloads())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(kProductPackage))
            << entry.path() << " was left behind";
    }

    // With the good bytes restored, a plain rerun must download again and install, proving the
    // failed run left nothing that blocks it.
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

    // The second run finds the complete file and reports it as complete on disk instead of
    // downloading it.
    const ProcessResult untouched = RunInstaller();
    ASSERT_EQ(untouched.exitCode, 0) << untouched.out << untouched.err;
    EXPECT_TRUE(Contains(untouched.out, DownloadedProduct().string() + " (complete on disk"))
        << untouched.out;

    // Size and time stay the same, so the third run can only decide to download again by rehashing
    // the reused file.
    ChangeOneByte(DownloadedProduct());
    const ProcessResult again = RunInstaller();
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_TRUE(Contains(again.out, DownloadedProduct().string() + " (to download)")) << again.out;
    EXPECT_EQ(platform::FileSha256(DownloadedProduct()), productSha256_);
}

// Each run's part of the log, matched by stable parts of its lines (never the time stamps):
// a line holding every part of one entry must be there.
TEST_F(InstallerRunTest, TheLogHoldsEachStepOfARunAndAFailedRunNamesItsCauseInOneLine) {
    // A separate authority whose CA bundle does not sign the server's certificate gives the
    // untrusted case.
    testing_support::TempDir otherAuthority;
    const std::string untrusted =
        testing_support::MakeTestCertificates(otherAuthority.Path()).string();
    const std::string product = Downloads().string() + "/" + kProductPackage;
    const std::string good = ReadFile(Served() / kProductPackage);
    const struct {
        const char* name;
        std::vector<std::string> environment;
        std::string caBundle;
        bool tamperedProduct;
        int exitCode;
        std::vector<std::vector<std::string>> lines;
    } cases[] = {
        {"installed",
         {},
         "../tls/ca.pem",
         false,
         0,
         {{" configuration: https://127.0.0.1:",
           "/app_config/vcx/cx-update-checking.ini: HTTP 200"},
          {" segment: " + product + "_0 bytes 0-", ": HTTP 206, ", ", segment complete"},
          {" signature: " + product + ": signed by CN="},
          {" installer: starting ",
           "/" + std::string(kProductPackage) + " /progress=", " /VERYSILENT "},
          {" installer: " + std::string(kProductPackage) + " ended with exit code 0"},
          {" installer: starting ", "/" + std::string(kFrameworkPackage) + " /q /verysilent"},
          {" installer: " + std::string(kFrameworkPackage) + " ended with exit code 0"},
          {" outcome: installed"}}},
        {"configuration certificate not trusted",
         {},
         untrusted,
         false,
         1,
         {{" configuration: certificate not trusted for 127.0.0.1"},
          {" outcome: failed: the remote configuration names no package"}}},
        {"installer fails",
         {"VCX_STANDIN_SETUP_FAIL=1"},
         "../tls/ca.pem",
         false,
         1,
         {{" installer: " + std::string(kProductPackage) + " ended with exit code 1"},
          {" outcome: failed: the installers ran but the installed program is missing"}}},
        {"package altered after signing",
         {},
         "../tls/ca.pem",
         true,
         1,
         {{" signature: " + product + ": refused: signature does not verify"},
          {" outcome: failed: "}}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(Downloads());
        std::filesystem::create_directories(Downloads());
        // Removing the installed program keeps one case's install from satisfying a later case's
        // check.
        std::filesystem::remove_all(InstalledProgram().parent_path());
        // The good bytes are written back every iteration, because the tampered case alters the
        // served file in place.
        WriteFile(Served() / kProductPackage, good);
        if (c.tamperedProduct) {
            ChangeOneByte(Served() / kProductPackage);
        }
        const ProcessResult run = RunInstaller(c.environment, c.caBundle);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.out << run.err;
        const std::string log = InstallerLog();
        // The log is appended across runs, so the last "=== run " header marks where this case's
        // lines begin.
        const std::string thisRun = log.substr(log.rfind("=== run "));
        EXPECT_TRUE(thisRun.starts_with("=== run ")) << c.name;
        for (const auto& parts : c.lines) {
            // Every part of an entry must appear in the same line. The segment entry, for
            // instance, needs "bytes 0-", HTTP 206 and "segment complete" together.
            const bool found =
                std::ranges::any_of(SplitLines(thisRun), [&](const std::string& line) {
                    return std::ranges::all_of(
                        parts, [&](const auto& part) { return Contains(line, part); });
                });
            EXPECT_TRUE(found) << c.name << ": no line with \"" << parts.front() << "\"\n"
                               << thisRun;
        }
        // What --verbose printed is what was logged.
        EXPECT_TRUE(Contains(run.err, thisRun.substr(thisRun.find('\n') + 1, 200))) << c.name;
    }
}

TEST_F(InstallerRunTest, TheWholeRunGoesThroughTheProxyUnlessNoProxyNamesTheHost) {
    const auto proxy = testing_support::ProxyTestServer::Start();
    // The CONNECT target each tunnel should name when the run goes through the proxy.
    const std::string serverAddress = "127.0.0.1:" + std::to_string(server->Port());
    // HTTPS_PROXY and no_proxy are set empty in the cases so the host's own values cannot decide
    // which path is taken.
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
        // The proxy keeps every tunnel it has opened, so only entries after this count belong to
        // the current case.
        const std::size_t before = proxy->Tunnels().size();
        const ProcessResult run = RunInstaller(c.environment);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.out << run.err;
        EXPECT_EQ(platform::FileSha256(DownloadedProduct()), productSha256_) << c.name;
        const auto tunnels = proxy->Tunnels();
        const std::vector<std::string> fresh(tunnels.begin() + before, tunnels.end());
        if (c.tunnelled) {
            // The configuration, the probes of both packages and their segments.
            EXPECT_GE(fresh.size(), 5u) << c.name;
            // Every new tunnel must target the test server. The count is cast to long to match the
            // type std::count returns.
            EXPECT_EQ(std::count(fresh.begin(), fresh.end(), serverAddress),
                      static_cast<long>(fresh.size()))
                << c.name;
        } else {
            EXPECT_TRUE(fresh.empty()) << c.name;
        }
    }
}

TEST_F(KilledRunTest, AKilledInstallerContinuesWhereItStoppedOnTheNextRun) {
    NameHashes(productSha256_, frameworkSha256_);
    // With 60 % kept, about 120 MiB of the 300 MiB product is missing.
    const std::uint64_t missing = KillAtSixtyPercent(4);
    // Taken after the killed run's transfers were logged, so the difference below counts only the
    // second run.
    const std::uint64_t sentBefore = server->BodyBytesSent(kProductPackage);

    const ProcessResult second = RunInstaller({}, "../tls/ca.pem", 4);
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_TRUE(Contains(second.err, "continuing the segment files of an earlier run"))
        << second.err;
    EXPECT_EQ(platform::FileSha256(DownloadedProduct()), productSha256_);
    const std::uint64_t fetched = server->BodyBytesSent(kProductPackage) - sentBefore;
    EXPECT_GE(fetched, missing);
    // A 2 % allowance (missing / 50) leaves room for overlap at segment edges: for 120 MiB
    // missing, at most 2.4 MiB extra. Starting over from zero fails this check.
    EXPECT_LE(fetched, missing + missing / 50) << "missing " << missing;
    // A completed run must leave no .resume file beside the package.
    EXPECT_FALSE(std::filesystem::exists(DownloadedProduct().string() + ".resume"));
}

TEST_F(ChangedPackageRunTest, APackageChangedOnTheServerBetweenRunsStartsOver) {
    const std::uint64_t size = std::filesystem::file_size(Served() / kProductPackage);
    // A single segment at 4 MiB/s is cut off near 60 %; the missing count is not needed here.
    KillAtSixtyPercent(1);
    const auto served = Served() / kProductPackage;
    // Moving the served time one hour ahead, without changing the bytes, makes the partial
    // segments stale to the next run.
    std::filesystem::last_write_time(
        served, std::filesystem::last_write_time(served) + std::chrono::hours(1));
    const std::uint64_t sentBefore = server->BodyBytesSent(kProductPackage);

    const ProcessResult second = RunInstaller({}, "../tls/ca.pem", 4);
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_TRUE(Contains(second.err, "discarded (the modification time changed)")) << second.err;
    EXPECT_EQ(platform::FileSha256(DownloadedProduct()), platform::FileSha256(served));
    // Discarding the segments means at least the whole size is served again.
    EXPECT_GE(server->BodyBytesSent(kProductPackage) - sentBefore, size);
}

// Both packages are joined and hashed before the first installer starts, and they install in
// the order of their file names: while the product installs, another framework package of
// the same publisher takes the framework's name.
TEST_F(InstallerRunTest, APackageSwappedAfterItsHashWasCheckedNeverRunsAndTheRunNamesTheMismatch) {
    NameHashes(productSha256_, frameworkSha256_);
    const auto swap = machine.Root() / "swap" / kFrameworkPackage;
    const auto unsignedSwap = machine.Root() / "framework.unsigned";
    // The padding gives the swapped package bytes of its own. Signing it with the publisher key
    // and certificate means a signature check alone would accept it, so only the recorded hash can
    // refuse it.
    WriteFile(unsignedSwap, ReadFile(BinDir() / "framework-web-standin") + std::string(4096, '\0'));
    std::filesystem::create_directories(swap.parent_path());
    const auto signer = RunProcess(
        {(BinDir() / "package-signer").string(), "--key",
         (BinDir().parent_path() / "keys" / "publisher.key").string(), "--cert",
         (BinDir() / "skin_anima" / "trust" / "publisher.pem").string(), unsignedSwap.string(),
         swap.string()});
    ASSERT_EQ(signer.exitCode, 0) << signer.err;
    const std::string swapSha256 = *platform::FileSha256(swap);
    const std::string downloadedFramework = (Downloads() / kFrameworkPackage).string();

    // Slower steps for the product installer leave time to swap the framework while the product
    // installs.
    testing_support::ChildProcess installer(InstallerCommand({"VCX_STANDIN_SETUP_STEP_MS=100"}));
    std::string line;
    bool productInstalling = false;
    // Each read waits up to 120 s. The loop stops at the first line starting "install   ", which
    // marks the product installing.
    while (!productInstalling && installer.ReadLine(line, std::chrono::seconds(120))) {
        productInstalling = line.starts_with("install   ");
    }
    ASSERT_TRUE(productInstalling) << "the product installer never reported";
    // The framework's hash was checked before this point, so the swap below happens after the
    // check it must not slip past.
    ASSERT_TRUE(Contains(InstallerLog(), downloadedFramework + ": SHA-256 " + frameworkSha256_ +
                                             " matches"));
    // Replaces the checked file at its downloaded path while the installer is still running.
    std::filesystem::rename(swap, downloadedFramework);
    // Drains the output until the installer closes it, so Terminate below collects a finished
    // process.
    while (installer.ReadLine(line, std::chrono::seconds(120))) {
    }
    EXPECT_EQ(ExitCodeOf(installer.Terminate()), 1);
    const std::string log = InstallerLog();
    // The framework's command line never being logged shows the swapped package was never started.
    EXPECT_FALSE(Contains(log, std::string(kFrameworkPackage) + " /q /verysilent"))
        << "the swapped package was started\n" << log;
    EXPECT_FALSE(IsFrameworkPresent(kRequiredFrameworkRelease)) << "the swapped package ran";
    EXPECT_TRUE(Contains(log, " outcome: failed: " + std::string(kFrameworkPackage) +
                                  " was not started: its SHA-256 " + swapSha256 +
                                  " differs from the configuration's " + frameworkSha256_))
        << log.size() << " bytes of log\n" << log;
}

// The runtime folder on a 1 MiB file system: the package cannot be copied there and starts
// from the checked descriptor of the downloaded file.
TEST_F(SmallRuntimeRunTest, ALargePackageInstallsWhenTheRuntimeFolderCannotHoldACopy) {
    // The tmpfs is 1 MiB, smaller than the 3 MiB product, so a copy into the runtime folder cannot
    // fit. Mounting needs privileges, so the test skips where it is refused.
    const auto runtime = machine.Root() / "small-runtime";
    std::filesystem::create_directories(runtime);
    const auto mounted = RunProcess({"/bin/mount", "-t", "tmpfs", "-o", "size=1m,mode=0700",
                                     "tmpfs", runtime.string()});
    if (mounted.exitCode != 0) {
        GTEST_SKIP() << "cannot mount a small file system here: " << mounted.err;
    }
    NameHashes(productSha256_, frameworkSha256_);
    const ProcessResult run = RunInstaller({"VCX_RUNTIME_DIR=" + runtime.string()});
    // A lazy unmount detaches the folder even while something still holds it, before the checks
    // run.
    RunProcess({"/bin/umount", "-l", runtime.string()});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(std::filesystem::exists(InstalledProgram()));
    EXPECT_TRUE(Contains(run.err, DownloadedProduct().string() + ": SHA-256 " + productSha256_ +
                                      " matches, signed by CN="))
        << run.err;
    // The package must start from its downloaded place inside the runtime folder's fallback, not
    // from a copy.
    EXPECT_TRUE(Contains(run.err, "started from in place (" + runtime.string())) << run.err;
}

TEST_F(TwoRunsTest, OfTwoInstallationsAtOnceOneRefusesAtOnceAndTheOtherInstalls) {
    const struct {
        const char* what;
        std::vector<std::string> secondEnvironment;
        std::string refusal;
    } cases[] = {
        {"one user", {}, "vcx-install: another installation is running for this user"},
        // Another account's run (its own runtime folder) on the same Downloads folder.
        {"two runtime folders",
         {"VCX_RUNTIME_DIR=" + (machine.Root() / "other-runtime").string()},
         "vcx-install: another installation is already downloading " + Downloads().string() +
             "/"},
    };
    struct Timed {
        ProcessResult result;
        std::chrono::steady_clock::duration took{};
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(Downloads());
        std::filesystem::create_directories(Downloads());
        std::filesystem::remove_all(InstalledProgram().parent_path());
        Timed first;
        Timed second;
        // Each thread records its own result and duration into its Timed, so the two runs share
        // nothing but the Downloads folder.
        const auto run = [this](Timed& timed, std::vector<std::string> environment) {
            const auto start = std::chrono::steady_clock::now();
            timed.result = RunInstaller(std::move(environment));
            timed.took = std::chrono::steady_clock::now() - start;
        };
        std::thread one(run, std::ref(first), std::vector<std::string>{});
        std::thread other(run, std::ref(second), c.secondEnvironment);
        one.join();
        other.join();

        // Which run wins is not fixed, so the exit code decides which one installed and which one
        // refused.
        const bool firstInstalled = first.result.exitCode == 0;
        const Timed& installed = firstInstalled ? first : second;
        const Timed& refused = firstInstalled ? second : first;
        EXPECT_EQ(installed.result.exitCode, 0) << c.what << "\n" << installed.result.err;
        EXPECT_EQ(refused.result.exitCode, 1) << c.what << "\n" << refused.result.err;
        EXPECT_TRUE(Contains(refused.result.err, c.refusal)) << c.what << "\n" << refused.result.err;
        // The refusal must come before the other run finishes, showing it did not wait for the
        // lock.
        EXPECT_LT(refused.took, installed.took) << c.what << ": the refusal waited";
        // The refused run must print no stage lines, since it stopped before any stage began.
        EXPECT_TRUE(SplitLines(refused.result.out, "stage").empty()) << c.what;
        EXPECT_EQ(platform::FileSha256(DownloadedProduct()), productSha256_) << c.what;
        EXPECT_TRUE(std::filesystem::exists(InstalledProgram())) << c.what;
        // The winning run must remove its lock file, or the next loop iteration would find it
        // held.
        EXPECT_FALSE(std::filesystem::exists(DownloadedProduct().string() + ".lock")) << c.what;
    }
}
