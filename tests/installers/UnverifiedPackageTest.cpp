// Neither driver starts a package whose signature does not verify against the shipped
// publisher certificate.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "DriverTestSupport.h"
#include "installers/ConfigOLInteract.h"
#include "installers/InnosetupOLInteract.h"

using namespace driver_tests;

namespace {

struct Package {
    const char* name;
    const char* program;  // the unsigned program inside
};
const Package kPackages[] = {{"corvexa-setup.exe", "product-setup-standin"},
                             {"framework-web-installer.exe", "framework-web-standin"}};

// The bad copies of one package: unsigned, altered by one byte, signed by a stranger.
std::vector<std::pair<std::string, std::filesystem::path>> BadCopies(
    const Package& package, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::vector<std::pair<std::string, std::filesystem::path>> copies;

    const auto unsignedCopy = folder / ("unsigned-" + std::string(package.name));
    std::filesystem::copy_file(Programs() / package.program, unsignedCopy);
    copies.emplace_back("unsigned", unsignedCopy);

    std::string bytes = ReadFile(Programs() / "packages" / package.name);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
    const auto flipped = folder / ("flipped-" + std::string(package.name));
    WriteFile(flipped, bytes);
    copies.emplace_back("flipped byte", flipped);

    const auto keys = folder / "stranger";
    std::filesystem::create_directories(keys);
    const auto made = RunProcess(
        {"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
         "-nodes", "-keyout", (keys / "k.pem").string(), "-out", (keys / "c.pem").string(), "-days",
         "2", "-subj", "/CN=stranger", "-addext", "extendedKeyUsage=codeSigning"});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    const auto stranger = folder / ("stranger-" + std::string(package.name));
    const auto signedBy = RunProcess(
        {(Programs() / "package-signer").string(), "--key", (keys / "k.pem").string(), "--cert",
         (keys / "c.pem").string(), (Programs() / package.program).string(), stranger.string()});
    EXPECT_EQ(signedBy.exitCode, 0) << signedBy.err;
    copies.emplace_back("signed by a stranger", stranger);
    for (const auto& [what, path] : copies) {
        std::filesystem::permissions(path, std::filesystem::perms(0644));
    }
    return copies;
}

}  // namespace

TEST(UnverifiedPackage, IsNeverStartedByEitherDriver) {
    IsolatedMachine machine;
    const auto state = FreshInstallState(machine.Root() / "installer", "0");
    const auto report = machine.Root() / "framework-report.txt";
    ScopedEnv reportEnv("VCX_STANDIN_FRAMEWORK_REPORT", report.string());
    const auto folder = machine.Root() / "Corvexa";
    state->SetInstallPath(FromUtf8(folder.string()));
    const std::wstring progressFile = state->GetTempFolder() + L"progress.txt";

    for (const auto& package : kPackages) {
        for (const auto& [what, path] : BadCopies(package, machine.Root() / "Downloads")) {
            ReportLog log;
            std::unique_ptr<IOLInteract> driver;
            if (std::string(package.name) == "corvexa-setup.exe") {
                driver = std::make_unique<CConfigOLInteract>(FromUtf8(path.string()), progressFile,
                                                             L"", log.Callback());
            } else {
                driver = std::make_unique<CCInnosetupOLInteract>(FromUtf8(path.string()),
                                                                 progressFile, L"", log.Callback());
            }
            driver->UseInstallState(*state);
            EXPECT_FALSE(driver->Run()) << package.name << ": " << what;
            driver->Wait();
            EXPECT_TRUE(log.Reports().empty()) << package.name << ": " << what;
            EXPECT_FALSE(std::filesystem::exists(report)) << package.name << ": " << what;
            EXPECT_FALSE(std::filesystem::exists(ToUtf8(progressFile)))
                << package.name << ": " << what;
            EXPECT_FALSE(std::filesystem::exists(folder / "Veltrano Corvexa"))
                << package.name << ": " << what;
            EXPECT_EQ(
                std::filesystem::status(path).permissions() & std::filesystem::perms::owner_exec,
                std::filesystem::perms::none)
                << package.name << ": " << what;
        }
    }
}

// Between the check and the start another account that can write the Downloads folder
// replaces the package. The driver opens the package once, at the check: the replacement
// takes place the moment that open happens, and must never be started.
TEST(UnverifiedPackage, APackageReplacedDuringVerificationIsNeverStarted) {
    IsolatedMachine machine;
    const auto state = FreshInstallState(machine.Root() / "installer", "0");
    state->SetInstallPath(FromUtf8((machine.Root() / "Corvexa").string()));
    const auto downloads = machine.Root() / "Downloads";
    const auto package = CopyPackage("corvexa-setup.exe", downloads);
    const auto marker = machine.Root() / "replacement-started";
    const auto replacement = downloads / "replacement";
    WriteFile(replacement, "#!/bin/sh\necho started > '" + marker.string() + "'\n");
    std::filesystem::permissions(replacement, std::filesystem::perms(0755));

    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, package.c_str(), IN_OPEN), 0);
    std::atomic<bool> replaced{false};
    std::thread attacker([&] {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 60000) == 1) {
            replaced = std::rename(replacement.c_str(), package.c_str()) == 0;
        }
    });

    ReportLog log;
    CConfigOLInteract driver(FromUtf8(package.string()), state->GetTempFolder() + L"progress.txt",
                             L"", log.Callback());
    driver.UseInstallState(*state);
    driver.Run();
    driver.Wait();
    attacker.join();
    ::close(watch);

    EXPECT_TRUE(replaced) << "the package was never opened";
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the replacement was started";
}
