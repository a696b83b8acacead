// The stand-ins of the outside programs, run on their own.
#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "platform/Process.h"
#include "platform/Registry.h"

using namespace driver_tests;

namespace {

// Copies the package and sets mode 0755 so the copy can be run directly as a program.
std::filesystem::path ExecutableCopy(const std::string& package,
                                     const std::filesystem::path& folder) {
    const auto path = CopyPackage(package, folder);
    std::filesystem::permissions(path, std::filesystem::perms(0755));
    return path;
}

}  // namespace

TEST(ProductSetupStandin, InstallsTheDemoProductWritesItsLogAndTheUninstallEntry) {
    IsolatedMachine machine;
    const auto setup = ExecutableCopy("corvexa-setup.exe", machine.Root() / "dl");
    const auto folder = machine.Root() / "opt" / "Veltrano Corvexa";
    const auto progress = machine.Root() / "progress.txt";
    // A 1 ms step keeps the run short; each argument is passed as its own entry, without the
    // quotes the driver's command line carries.
    const auto result = RunProcess({setup.string(), "/progress=" + progress.string(), "/VERYSILENT",
                                    "/LOG=" + folder.string() + "/Innosetuplog.txt", "/NORESTART",
                                    "/DIR=" + folder.string(), "/LANG=en", "agreeImprove=1"},
                                   {"VCX_STANDIN_SETUP_STEP_MS=1"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Progress ends with 100 and CRLF, a form ParseLeadingNumber is tested with.
    EXPECT_EQ(ReadFile(progress), "100\r\n");
    // The installed program is a byte-for-byte copy of demo-product and is made executable for its
    // owner.
    EXPECT_EQ(ReadFile(folder / "Veltrano Corvexa"), ReadFile(Programs() / "demo-product"));
    EXPECT_NE(std::filesystem::status(folder / "Veltrano Corvexa").permissions() &
                  std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    // The folder did not exist beforehand, unlike in the driver's runs, where it is made first.
    EXPECT_NE(ReadFile(folder / "Innosetuplog.txt").find("# folder existed at start: no\n"),
              std::string::npos);
    EXPECT_EQ(InstalledLocation(), folder.string());
    // The 64-bit view has no such entry: the product is a 32-bit program.
    EXPECT_FALSE(platform::RegistryKey::Open(platform::RegistryHive::LocalMachine, kUninstallKey,
                                             platform::RegistryView::Bits64));
}

TEST(ProductSetupStandin, AskedToFailInstallsNothingAndSaysSo) {
    IsolatedMachine machine;
    const auto setup = ExecutableCopy("corvexa-setup.exe", machine.Root() / "dl");
    const auto folder = machine.Root() / "Corvexa";
    const auto failed =
        RunProcess({setup.string(), "/progress=" + (machine.Root() / "p.txt").string(),
                    "/DIR=" + folder.string()},
                   {"VCX_STANDIN_SETUP_FAIL=1"});
    // Failure exits with 1 and leaves neither the folder nor an uninstall entry; a run lacking
    // both /progress and /DIR exits with 2.
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(InstalledLocation());
    EXPECT_EQ(RunProcess({setup.string(), "/VERYSILENT"}).exitCode, 2);
}

TEST(FrameworkStandin, NeedsItsSection) {
    IsolatedMachine machine;
    const auto installer = ExecutableCopy("framework-web-installer.exe", machine.Root() / "dl");
    // Without /pipe the installer exits with 2; with a section name that does not exist, it exits
    // with 3.
    EXPECT_EQ(RunProcess({installer.string(), "/q"}).exitCode, 2);
    EXPECT_EQ(RunProcess({installer.string(), "/q", "/pipe", "NoSuchSection"}).exitCode, 3);
}

TEST(DemoProduct, SaysItIsInstalledWithoutADisplay) {
    const auto ran = RunProcess({(Programs() / "demo-product").string()},
                                {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
    EXPECT_EQ(ran.exitCode, 0);
    // With no display the product prints one line naming its own path and exits with 0.
    EXPECT_EQ(ran.out,
              "Veltrano Corvexa is installed. (" + (Programs() / "demo-product").string() + ")\n");
}

TEST(DemoProduct, KeepsItsWindowOpenUntilClosed) {
    // SDL's offscreen driver: a real window and event loop without a display.
    testing_support::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    auto product =
        platform::Process::Spawn({(Programs() / "demo-product").string()}, {.hidden = true});
    ASSERT_TRUE(product);
    // Still running after one second means the window loop is up; on failure the message shows the
    // exit code, or -1 if there is none.
    EXPECT_FALSE(product->Wait(1000)) << "exit code " << product->ExitCode().value_or(-1);
    product->Terminate();
    // Terminate must end the process within five seconds.
    EXPECT_TRUE(product->Wait(5000));
}
