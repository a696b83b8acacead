#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "installers/ConfigOLInteract.h"
#include "installers/InnosetupOLInteract.h"
#include "installers/InteractionRegistry.h"

using namespace driver_tests;

TEST(DriverDescription, SplitsAtTheFirstCommaUnlessItLeads) {
    struct Case {
        const wchar_t* description;
        const wchar_t* className;
        const wchar_t* label;
    };
    const Case cases[] = {
        {L"CConfigOLInteract", L"CConfigOLInteract", L""},
        {L"CCInnosetupOLInteract,Framework", L"CCInnosetupOLInteract", L"Framework"},
        {L"CConfigOLInteract,a,b,c", L"CConfigOLInteract", L"a,b,c"},
        {L",CConfigOLInteract", L",CConfigOLInteract", L""},
        {L"CConfigOLInteract,", L"CConfigOLInteract", L""},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        const DriverDescription description = ParseDriverDescription(c.description);
        EXPECT_EQ(description.className, c.className) << c.description;
        EXPECT_EQ(description.label, c.label) << c.description;
    }
}

TEST(InteractionRegistry, HoldsExactlyTheTwoDrivers) {
    const auto& registry = InteractionRegistry();
    ASSERT_EQ(registry.size(), 2u);
    EXPECT_TRUE(registry.contains(L"CConfigOLInteract"));
    EXPECT_TRUE(registry.contains(L"CCInnosetupOLInteract"));
}

TEST(InteractionRegistry, CreatesTheDriverTheDescriptionNames) {
    IsolatedMachine machine;
    struct Case {
        const wchar_t* description;
        enum { None, Product, Framework } driver;
        const wchar_t* label;
    };
    const Case cases[] = {
        {L"CConfigOLInteract", Case::Product, L""},
        {L"CCInnosetupOLInteract,Framework", Case::Framework, L"Framework"},
        {L"CConfigOLInteract,Corvexa, 1.5", Case::Product, L"Corvexa, 1.5"},
        {L",CConfigOLInteract", Case::None, L""},
        {L"cconfigolinteract", Case::None, L""},
        {L"CConfigOLInteract ", Case::None, L""},
        {L"CUnknownOLInteract,Label", Case::None, L""},
        {L"", Case::None, L""},
    };
    for (const auto& c : cases) {
        auto driver = CreateInteraction(c.description, L"/tmp/progress.txt", L"/tmp/pkg.exe", {});
        switch (c.driver) {
            case Case::None:
                EXPECT_EQ(driver, nullptr) << c.description;
                continue;
            case Case::Product:
                EXPECT_NE(dynamic_cast<CConfigOLInteract*>(driver.get()), nullptr) << c.description;
                break;
            case Case::Framework:
                EXPECT_NE(dynamic_cast<CCInnosetupOLInteract*>(driver.get()), nullptr)
                    << c.description;
                break;
        }
        ASSERT_NE(driver, nullptr) << c.description;
        EXPECT_EQ(driver->GetLabel(), c.label) << c.description;
        EXPECT_EQ(driver->GetPackagePath(), L"/tmp/pkg.exe");
        EXPECT_EQ(driver->GetProgressFilePath(), L"/tmp/progress.txt");
        EXPECT_FALSE(driver->IsDone());
        driver->Wait();  // never started: returns at once
    }
}

TEST(InteractionRegistry, ReportsUnderTheLabelOrElseThePackagePath) {
    IsolatedMachine machine;
    const auto progress = machine.Root() / "progress.txt";
    WriteFile(progress, "12\n");
    for (const auto& [description, name] :
         {std::pair{L"CConfigOLInteract", L"/opt/pkg dir/corvexa-setup.exe"},
          std::pair{L"CConfigOLInteract,Corvexa", L"Corvexa"}}) {
        ReportLog log;
        auto driver = CreateInteraction(description, FromUtf8(progress.string()),
                                        L"/opt/pkg dir/corvexa-setup.exe", log.Callback());
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(driver->ReadProgress(), 12.0);
        ASSERT_EQ(log.Reports().size(), 1u);
        EXPECT_EQ(log.Reports()[0].name, name);
    }
}

TEST(InteractionRegistry, DestroyingAFrameworkDriverThatNeverRanReleasesItsObjects) {
    IsolatedMachine machine;
    const char* names[] = {"TheSectionName", "TheEventName", "TheEventName_send",
                           "TheEventName_mutex"};
    std::unique_ptr<IOLInteract> driver =
        CreateInteraction(L"CCInnosetupOLInteract,Framework", L"", L"/tmp/framework.exe", {});
    ASSERT_NE(driver, nullptr);
    for (const char* name : names) {
        EXPECT_TRUE(std::filesystem::exists(machine.RuntimeDir() / name))
            << name << " exists once queued";
    }
    driver.reset();  // through the interface, as the workflow's queue does
    for (const char* name : names) {
        EXPECT_FALSE(std::filesystem::exists(machine.RuntimeDir() / name)) << name;
    }
}

TEST(InteractionRegistry, TheShippedConfigurationNamesADriverForEachPackage) {
    IsolatedMachine machine;
    CInstallPublic state;
    state.LoadConfig(FromUtf8(Programs().string()));
    struct Case {
        const wchar_t* package;
        bool framework;
        const wchar_t* label;
    };
    for (const auto& c : {Case{L"corvexa-setup.exe", false, L""},
                          Case{L"framework-web-installer.exe", true, L"Framework"}}) {
        auto driver = CreateInteraction(
            state.GetInstallerClass(c.package), state.GetTempFolder() + L"progress.txt",
            FromUtf8((Programs() / "packages").string() + "/") + c.package, {});
        ASSERT_NE(driver, nullptr) << ToUtf8(c.package);
        EXPECT_EQ(dynamic_cast<CCInnosetupOLInteract*>(driver.get()) != nullptr, c.framework);
        EXPECT_EQ(driver->GetLabel(), c.label);
    }
    // The product installer installs the program where the installer state looks for it.
    EXPECT_EQ(state.GetProductExeName(), L"/Veltrano Corvexa");
}
