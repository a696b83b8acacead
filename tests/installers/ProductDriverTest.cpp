/*
 * Tests CConfigOLInteract, which runs a downloaded setup program and follows it through a progress
 * file, along with two free helpers it relies on. FormatInstallerParameters builds the setup
 * command line from InstallerChoices, and ParseLeadingNumber reads the number at the head of the
 * progress text. The fixture gives each test an isolated machine, a fresh install state, a copy of
 * the setup package and a progress file in the state's temporary folder. MakeDriver ties a driver
 * to that state, and RunOnInstallerThread runs Run and then Wait on one thread. Environment
 * variables steer the copied setup program, and outcomes are judged from the files, processes and
 * registry entries it leaves.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "DriverTestSupport.h"
#include "installers/ConfigOLInteract.h"
#include "platform/Process.h"
#include "platform/Registry.h"

using namespace driver_tests;

namespace {

class ProductDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Framework mode "0" is the default here; the install test remakes the state with other
        // modes per variant.
        state = FreshInstallState(machine.Root() / "installer", "0");
        package = CopyPackage("corvexa-setup.exe", machine.Root() / "My Downloads");
        // The name is appended to the temporary folder with no separator added, the same joining
        // the expected /progress argument uses.
        progressFile = state->GetTempFolder() + L"progress.txt";
    }

    // An empty label makes reports carry the package path as their name, as the progress-file test
    // checks.
    std::unique_ptr<CConfigOLInteract> MakeDriver(const std::wstring& label = L"") {
        auto driver = std::make_unique<CConfigOLInteract>(FromUtf8(package.string()),
                                                          progressFile, label, log.Callback());
        driver->UseInstallState(*state);
        return driver;
    }
    // Run and then Wait on a thread of their own, as the workflow's installer thread does.
    bool RunOnInstallerThread(CConfigOLInteract& driver) {
        // started is read only after join, so its write on the installer thread is visible without
        // further synchronisation.
        bool started = false;
        std::thread installer([&] {
            started = driver.Run();
            driver.Wait();
        });
        installer.join();
        return started;
    }

    IsolatedMachine machine;
    std::unique_ptr<CInstallPublic> state;
    std::filesystem::path package;
    std::wstring progressFile;
    ReportLog log;
};

}  // namespace

TEST(InstallerParameters, AreFormattedFromTheUsersChoices) {
    struct Case {
        InstallerChoices choices;
        const wchar_t* expected;
    };
    // The fourth choice sets agreeImprove to 1 or 0, and a true fifth choice drops /installnet.
    // Folders are quoted, the language is lowercased, and a backslash inside a folder passes
    // unchanged.
    const Case cases[] = {
        {{L"/run/user/1000/", L"/opt/Veltrano Corvexa", L"EN", true, false},
         L"/progress=\"/run/user/1000/progress.txt\" /VERYSILENT "
         L"/LOG=\"/opt/Veltrano Corvexa/Innosetuplog.txt\" /NORESTART "
         L"/DIR=\"/opt/Veltrano Corvexa\" /LANG=en agreeImprove=1 /installnet"},
        {{L"/tmp/vcx-0/", L"/opt/VeltranoCorvexa", L"ja", false, true},
         L"/progress=\"/tmp/vcx-0/progress.txt\" /VERYSILENT "
         L"/LOG=\"/opt/VeltranoCorvexa/Innosetuplog.txt\" "
         L"/NORESTART /DIR=\"/opt/VeltranoCorvexa\" /LANG=ja agreeImprove=0"},
        {{L"/t/", L"/home/u/My Apps/Corvexa 1.5", L"zh-CN", false, false},
         L"/progress=\"/t/progress.txt\" /VERYSILENT /LOG=\"/home/u/My Apps/Corvexa "
         L"1.5/Innosetuplog.txt\" "
         L"/NORESTART /DIR=\"/home/u/My Apps/Corvexa 1.5\" /LANG=zh-cn agreeImprove=0 /installnet"},
        {{L"/t/", L"/opt/back\\slash in/the middle", L"en", true, true},
         L"/progress=\"/t/progress.txt\" /VERYSILENT /LOG=\"/opt/back\\slash in/the "
         L"middle/Innosetuplog.txt\" "
         L"/NORESTART /DIR=\"/opt/back\\slash in/the middle\" /LANG=en agreeImprove=1"},
    };
    for (const auto& c : cases) {
        const auto parameters = FormatInstallerParameters(c.choices);
        ASSERT_TRUE(parameters) << ToUtf8(c.expected);
        EXPECT_EQ(*parameters, c.expected);
    }
}

TEST(InstallerParameters, RefusesValuesThatWouldChangeTheCommandLine) {
    const InstallerChoices good{L"/t/", L"/opt/Corvexa", L"en", true, false};
    auto with = [&](auto change) {
        InstallerChoices choices = good;
        change(choices);
        return choices;
    };
    struct Case {
        const char* what;
        InstallerChoices choices;
    };
    // A quote or NUL could end a quoted value early, and a trailing backslash would escape the
    // closing quote. The language is refused when empty, not ASCII, or holding a digit, blank or
    // quote.
    const Case cases[] = {
        {"quote in the folder", with([](auto& c) { c.installPath = L"/opt/a\" /DIR=\"/etc"; })},
        {"quote in the temporary folder", with([](auto& c) { c.tempFolder = L"/t\"x/"; })},
        {"folder ending in a backslash", with([](auto& c) { c.installPath = L"/opt/a\\"; })},
        {"NUL in the folder", with([](auto& c) { c.installPath = std::wstring(L"/opt/a\0b", 8); })},
        {"language with a blank", with([](auto& c) { c.language = L"en /DIR=/etc"; })},
        {"language with a quote", with([](auto& c) { c.language = L"en\""; })},
        {"language not ASCII", with([](auto& c) { c.language = L"\u65e5\u672c"; })},
        {"language with digits", with([](auto& c) { c.language = L"en1"; })},
        {"no language", with([](auto& c) { c.language = L""; })},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(FormatInstallerParameters(c.choices)) << c.what;
    }
}

TEST(InstallerParameters, AreRefusedWholeRatherThanCutWhenTooLong) {
    InstallerChoices choices{L"/t/", L"/", L"en", true, true};
    // With installPath set to "/" the folder appears twice in the output, so fixed is the length
    // of everything else.
    const std::size_t fixed = FormatInstallerParameters(choices)->size() - 2;  // two copies of "/"
    // The buffer holds 1023 characters and the NUL.
    choices.installPath = L"/" + std::wstring((1023 - fixed) / 2 - 1, L'x');
    const auto longest = FormatInstallerParameters(choices);
    ASSERT_TRUE(longest);
    EXPECT_LE(longest->size(), 1023u);
    // Two more characters add four to the output, taking it past 1023, so the whole result is
    // refused.
    choices.installPath += L"xy";
    EXPECT_FALSE(FormatInstallerParameters(choices));
    choices.installPath = L"/" + std::wstring(2000, L'x');
    EXPECT_FALSE(FormatInstallerParameters(choices));
}

TEST(ProgressText, TheLeadingNumberCounts) {
    struct Case {
        std::string text;
        double expected;
    };
    // Leading blanks and one sign are accepted, and parsing stops at the first character that
    // cannot continue a decimal number. Infinities, NaN, hexadecimal, a value beyond double range,
    // a bare sign or dot, and a leading NUL all give 0.
    const Case cases[] = {
        {"42.5\r\n", 42.5},
        {"100", 100.0},
        {"  \t7 percent", 7.0},
        {"+3", 3.0},
        {"-2.5", -2.5},
        {"1e2", 100.0},
        {".5", 0.5},
        {"12abc", 12.0},
        {"5.", 5.0},
        {"abc", 0.0},
        {"", 0.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {"0x10", 0.0},
        {"+-3", 0.0},
        {".", 0.0},
        {"-", 0.0},
        {"1e999", 0.0},
        {std::string("\0"
                     "42",
                     3),
         0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseLeadingNumber(c.text), c.expected) << c.text;
    }
}

TEST_F(ProductDriverTest, ReadsAFreshCopyOfTheProgressFile) {
    const auto path = std::filesystem::path(ToUtf8(progressFile));
    struct Case {
        const char* what;
        std::optional<std::string> content;  // none: no file
        double expected;
        bool reported;
    };
    // Each read copies the progress file to a name with a trailing 1 and parses the copy. A
    // missing or empty file gives 0 with no report; any other content gives one report, even when
    // it does not parse.
    const Case cases[] = {
        {"not written yet", std::nullopt, 0.0, false},
        {"empty", "", 0.0, false},
        {"42.5 and a line break", "42.5\r\n", 42.5, true},
        {"finished", "100\n", 100.0, true},
        {"garbage", "\x01\x02garbage\xff", 0.0, true},
        {"200 digits", std::string(200, '9'), 1e128, true},  // only the head is read
    };
    for (const auto& c : cases) {
        std::filesystem::remove(path);
        if (c.content) {
            WriteFile(path, *c.content);
        }
        ReportLog caseLog;
        CConfigOLInteract driver(FromUtf8(package.string()), progressFile, L"", caseLog.Callback());
        const double value = driver.ReadProgress();
        // Only the first 128 characters are read, so 200 nines parse as 128 nines, just under
        // 1e128, which the ratio check allows for.
        if (c.expected > 1e100) {
            EXPECT_NEAR(value / c.expected, 1.0, 1e-12) << c.what;
        } else {
            EXPECT_EQ(value, c.expected) << c.what;
        }
        ASSERT_EQ(caseLog.Reports().size(), c.reported ? 1u : 0u) << c.what;
        if (c.reported) {
            EXPECT_EQ(caseLog.Reports()[0].name, FromUtf8(package.string())) << c.what;
            EXPECT_EQ(ReadFile(path.string() + "1"), *c.content) << c.what;
        }
    }
    // With no progress file path the driver reads nothing, reports nothing and returns 0.
    CConfigOLInteract noFile(L"/p.exe", L"", L"", log.Callback());
    EXPECT_EQ(noFile.ReadProgress(), 0.0);
    EXPECT_TRUE(log.Reports().empty());
}

TEST_F(ProductDriverTest, InstallsTheProductWithTheUsersChoices) {
    struct Variant {
        const char* frameworkMode;
        const wchar_t* language;
        bool optIn;
        const char* folder;
        std::vector<std::string> tail;  // the arguments after /DIR
    };
    const Variant variants[] = {
        {"0",
         L"EN",
         true,
         "Program Files/Veltrano Corvexa",
         {"/LANG=en", "agreeImprove=1", "/installnet"}},
        {"1", L"ja", false, "a/b c/Corvexa", {"/LANG=ja", "agreeImprove=0"}},
    };
    // The setup program writes 0, 42.5 and 100 as its progress, one step every 400 ms.
    ScopedEnv plan("VCX_STANDIN_SETUP_PROGRESS", "0,42.5,100");
    ScopedEnv step("VCX_STANDIN_SETUP_STEP_MS", "400");
    for (const auto& v : variants) {
        state = FreshInstallState(machine.Root() / "installer", v.frameworkMode);
        // As the workflow does before its first installer: no progress file of an earlier run.
        std::filesystem::remove(ToUtf8(progressFile));
        const auto folder = machine.Root() / v.folder;
        state->SetInstallPath(FromUtf8(folder.string()));
        state->SetLanguage(v.language);
        state->SetExperienceOptIn(v.optIn);
        ReportLog runLog;
        CConfigOLInteract driver(FromUtf8(package.string()), progressFile, L"Corvexa",
                                 runLog.Callback());
        driver.UseInstallState(*state);
        bool started = false;
        std::thread installer([&] {
            started = driver.Run();
            driver.Wait();
        });
        installer.join();
        ASSERT_TRUE(started) << v.folder;
        // IsDone is already true once Wait has returned on the installer thread.
        EXPECT_TRUE(driver.IsDone());

        // 42.5 was seen, and the poller stopped at 100 though the installer went on.
        const auto percents = runLog.Percents();
        EXPECT_NE(std::find(percents.begin(), percents.end(), 42.5), percents.end())
            << testing::PrintToString(percents);
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.back(), 100.0);
        // 100 appears exactly once because polling stops after reporting it.
        EXPECT_EQ(std::count(percents.begin(), percents.end(), 100.0), 1);
        for (const auto& report : runLog.Reports()) {
            EXPECT_EQ(report.name, L"Corvexa");
        }

        const auto product = folder / "Veltrano Corvexa";
        ASSERT_TRUE(std::filesystem::exists(product));
        // Clearing the display variables makes the product print its line and exit instead of
        // opening a window, as the DemoProduct test shows.
        const auto ran =
            RunProcess({product.string()}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
        EXPECT_EQ(ran.exitCode, 0);
        EXPECT_NE(ran.out.find("Veltrano Corvexa is installed."), std::string::npos) << ran.out;

        EXPECT_EQ(InstalledLocation(), folder.string());
        EXPECT_EQ(state->ReadInstallLocation(), FromUtf8(folder.string()));

        // The setup program logs whether the folder existed and then each argument it got, without
        // quotes; "yes" shows the driver made the folder before starting it.
        std::vector<std::string> expected{
            "# folder existed at start: yes",
            "/progress=" + ToUtf8(state->GetTempFolder()) + "progress.txt",
            "/VERYSILENT",
            "/LOG=" + folder.string() + "/Innosetuplog.txt",
            "/NORESTART",
            "/DIR=" + folder.string()};
        expected.insert(expected.end(), v.tail.begin(), v.tail.end());
        EXPECT_EQ(SplitLines(ReadFile(folder / "Innosetuplog.txt")), expected);
        // Removing the uninstall entry keeps InstalledLocation from reporting the previous
        // variant's folder.
        platform::RegistryKey::DeleteTree(platform::RegistryHive::LocalMachine, kUninstallKey,
                                          platform::RegistryView::Bits32);
    }
}

TEST_F(ProductDriverTest, ClosesTheFirstRunningCopyOfTheProductOnly) {
    ScopedEnv display("DISPLAY", "");
    ScopedEnv wayland("WAYLAND_DISPLAY", "");
    ScopedEnv driverEnv("SDL_VIDEODRIVER", "");
    ScopedEnv step("VCX_STANDIN_SETUP_STEP_MS", "5");
    std::vector<platform::Process> copies;
    // The names differ in case and one ends in .exe; since either copy may get the lower id, both
    // must be recognised as the product.
    for (const char* name : {"first/Veltrano Corvexa", "second/VELTRANO CORVEXA.exe"}) {
        const auto program = machine.Root() / name;
        std::filesystem::create_directories(program.parent_path());
        std::filesystem::copy_file(Programs() / "demo-product", program);
        auto process = platform::Process::Spawn({program.string(), "--stay"}, {.hidden = true});
        ASSERT_TRUE(process);
        copies.push_back(std::move(*process));
    }
    // The snapshot walks processes in the order of their ids.
    const std::size_t first = copies[0].Pid() < copies[1].Pid() ? 0 : 1;
    state->SetInstallPath(FromUtf8((machine.Root() / "Corvexa").string()));
    auto driver = MakeDriver();
    EXPECT_TRUE(RunOnInstallerThread(*driver));
    EXPECT_TRUE(copies[first].Wait(5000));
    // The closed copy was ended by SIGKILL, which its exit code reports in the 128-plus-signal
    // form.
    EXPECT_EQ(copies[first].ExitCode(), 128 + SIGKILL);
    EXPECT_FALSE(copies[1 - first].Wait(200)) << "a later copy is left alone";
    // The surviving copy is stopped here so that no process outlives the test.
    copies[1 - first].Terminate();
    copies[1 - first].Wait(5000);
}

TEST_F(ProductDriverTest, RefusesAFolderThatWouldChangeTheCommandLineAndStartsNothing) {
    const auto folder = machine.Root() / "evil\" /DIR=\"elsewhere";
    state->SetInstallPath(FromUtf8(folder.string()));
    auto driver = MakeDriver();
    // Run refuses before starting anything: IsDone is true at once, Wait returns, and neither the
    // folder nor the progress file is made.
    EXPECT_FALSE(driver->Run());
    EXPECT_TRUE(driver->IsDone());
    driver->Wait();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists(ToUtf8(progressFile)));
    EXPECT_TRUE(log.Reports().empty());

    state->SetInstallPath(FromUtf8((machine.Root() / "fine").string()));
    // A bad language is refused the same way, before the folder is created.
    state->SetLanguage(L"en /DIR=elsewhere");
    EXPECT_FALSE(MakeDriver()->Run());
    EXPECT_FALSE(std::filesystem::exists(machine.Root() / "fine"));
}

TEST_F(ProductDriverTest, AFailingInstallerStillEndsTheRunWithoutAProduct) {
    // Makes the setup program exit with failure without installing.
    ScopedEnv fail("VCX_STANDIN_SETUP_FAIL", "1");
    const auto folder = machine.Root() / "Corvexa";
    state->SetInstallPath(FromUtf8(folder.string()));
    auto driver = MakeDriver();
    EXPECT_TRUE(RunOnInstallerThread(*driver))
        << "started; the outcome is judged by the product's presence";
    EXPECT_TRUE(driver->IsDone());
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << "the runner made the folder";
    EXPECT_FALSE(std::filesystem::exists(folder / "Veltrano Corvexa"));
    // No uninstall entry is written either, so InstalledLocation has no value.
    EXPECT_FALSE(InstalledLocation());
}
