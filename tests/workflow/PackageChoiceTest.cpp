#include <gtest/gtest.h>

#include "WorkflowTestSupport.h"
#include "app/FileHelpers.h"
#include "app/InstallPublic.h"
#include "app/TextConversion.h"
#include "download/DownloadFile.h"
#include "download/DownloadTotals.h"
#include "platform/FileLock.h"
#include "workflow/PackageChoice.h"

using namespace workflow_tests;

TEST(IsSafePackageFileName, RefusesNamesThatLeaveTheDownloadsFolder) {
    struct Case {
        std::wstring name;
        bool safe;
    };
    const Case cases[] = {
        {L"corvexa-setup.exe", true},
        {L"setup 1.5 (x86).exe", true},
        {L"..setup", true},
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"a/b.exe", false},
        {L"a\\b.exe", false},
        {L"C:setup.exe", false},
        {std::wstring(L"a\0b.exe", 7), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        EXPECT_EQ(IsSafePackageFileName(c.name), c.safe);
    }
}

class PackageChoiceTest : public InstallationFixture {
protected:
    std::wstring DownloadPath(const std::string& name) const {
        return FromUtf8((Downloads() / name).string());
    }
};

TEST_F(PackageChoiceTest, RefusesWhatCannotBeInstalled) {
    struct Case {
        const char* name;
        ConfigResult config;
        bool frameworkNeeded;
    };
    const Case cases[] = {
        {"empty configuration", {}, false},
        {"product missing", {{"https://h/framework-web-installer.exe", {10}}}, false},
        {"framework needed but missing", {{"https://h/corvexa-setup.exe", {10}}}, true},
        // The framework comes first: its plan must not be made before the product is found.
        {"framework there, product missing",
         {{"https://h/framework-web-installer.exe", {10}}},
         true},
        {"framework there, product of unknown size",
         {{"https://h/framework-web-installer.exe", {10}}, {"https://h/corvexa-setup.exe", {0}}},
         true},
        {"size unknown", {{"https://h/corvexa-setup.exe", {0}}}, false},
        {"size unknown for the framework",
         {{"https://h/corvexa-setup.exe", {10}}, {"https://h/framework-web-installer.exe", {0}}},
         true},
        {"name ends the path", {{"https://h/corvexa-setup/..", {10}}}, false},
        {"name with a colon", {{"https://h/corvexa-setup:1.exe", {10}}}, false},
        {"name with a backslash", {{"https://h/x\\corvexa-setup.exe", {10}}}, false},
        {"no name at all", {{"https://h/corvexa-setup/", {10}}}, false},
        {"size unknown of an address with credentials and a token",
         {{"https://user:secret@h/corvexa-setup.exe?token=t0ken", {0}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PackageChoice choice = ChoosePackages(c.config, c.frameworkNeeded, 2, transfer);
        EXPECT_FALSE(choice.available);
        EXPECT_FALSE(choice.reason.empty());
        EXPECT_TRUE(choice.workers.empty());
        EXPECT_TRUE(choice.complete.empty());
        EXPECT_EQ(choice.totals.GetTotalBytes(), 0u);
        // Nothing of the dropped plan stays: no journal, segment file or lock.
        EXPECT_TRUE(std::filesystem::is_empty(Downloads()));
        EXPECT_EQ(choice.reason.find("secret"), std::string::npos) << choice.reason;
        EXPECT_EQ(choice.reason.find("t0ken"), std::string::npos) << choice.reason;
    }
}

TEST_F(PackageChoiceTest, RefusesTwoPackagesWhoseFilesWouldBeOne) {
    // The fragments pick the packages by their folders, so any file name can be given to each.
    const auto config = [](const char* framework, const char* product) {
        return ConfigResult{{std::string("https://h/framework-web-installer/") + framework, {50}},
                            {std::string("https://h/corvexa-setup/") + product, {100}}};
    };
    const struct {
        const char* what;
        ConfigResult config;
        bool frameworkNeeded;
        bool available;
    } cases[] = {
        {"both saved under one name", config("setup.exe", "setup.exe"), true, false},
        {"one named as the other's first segment", config("setup.exe", "setup.exe_0"), true,
         false},
        {"one named as the other's twelfth segment", config("setup.exe_11", "setup.exe"), true,
         false},
        {"one named as the other's resume journal", config("setup.exe", "setup.exe.resume"), true,
         false},
        {"one named as the other's lock", config("setup.exe.lock", "setup.exe"), true, false},
        {"one address matching both names",
         {{"https://h/framework-web-installer/corvexa-setup.exe", {50}}}, true, false},
        {"a name that only starts like a segment", config("setup.exe", "setup.exe_x1"), true, true},
        {"a name with an empty segment number", config("setup.exe", "setup.exe_"), true, true},
        {"a name that only ends like a journal", config("setup.exe", "setup.exe.resume2"), true,
         true},
        {"one name, but the framework is not needed", config("setup.exe", "setup.exe"), false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PackageChoice choice = ChoosePackages(c.config, c.frameworkNeeded, 2, transfer);
        EXPECT_EQ(choice.available, c.available) << choice.reason;
        if (!c.available) {
            EXPECT_NE(choice.reason.find("the remote configuration is unusable"), std::string::npos)
                << choice.reason;
            EXPECT_TRUE(choice.workers.empty());
            EXPECT_EQ(choice.totals.GetTotalBytes(), 0u);
            // Nothing was prepared on disk for a plan that will not run.
            EXPECT_TRUE(std::filesystem::is_empty(Downloads()));
        }
    }
}

TEST_F(PackageChoiceTest, APackageAnotherInstallationHoldsIsRefusedAndNothingIsTouched) {
    const ConfigResult config = {
        {"https://h/framework-web-installer.exe", {50}},
        {"https://h/corvexa-setup.exe", {100}},
    };
    const std::string productLock = (Downloads() / "corvexa-setup.exe.lock").string();
    {
        platform::FileLock other;
        ASSERT_EQ(other.TryAcquire(productLock), platform::FileLock::Outcome::Held);
        const PackageChoice refused = ChoosePackages(config, true, 2, transfer);
        EXPECT_FALSE(refused.available);
        EXPECT_EQ(refused.reason, "another installation is already downloading " +
                                      ToUtf8(DownloadPath("corvexa-setup.exe")));
        EXPECT_TRUE(refused.workers.empty());
        // The framework's lock, taken first, went with the refusal; nothing was planned.
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(Downloads())) {
            left.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(left, std::vector<std::string>{"corvexa-setup.exe.lock"});
    }
    {
        const PackageChoice choice = ChoosePackages(config, true, 2, transfer);
        ASSERT_TRUE(choice.available) << choice.reason;
        EXPECT_TRUE(std::filesystem::exists(productLock));
        // While the choice holds them, a second choice is refused.
        EXPECT_FALSE(ChoosePackages(config, false, 2, transfer).available);
    }
    EXPECT_FALSE(std::filesystem::exists(productLock)) << "the lock file outlived its holder";
    EXPECT_FALSE(std::filesystem::exists(Downloads() / "framework-web-installer.exe.lock"));
}

TEST_F(PackageChoiceTest, TakesTheFrameworkFirstAndTheFirstMatchingAddress) {
    const ConfigResult config = {
        {"https://a/corvexa-setup.exe", {100}},
        {"https://b/corvexa-setup.exe", {200}},
        {"https://c/framework-web-installer.exe", {50}},
    };
    {
        const PackageChoice choice = ChoosePackages(config, true, 2, transfer);
        ASSERT_TRUE(choice.available);
        ASSERT_EQ(choice.workers.size(), 2u);
        EXPECT_EQ(choice.workers[0]->GetTargetPath(), DownloadPath("framework-web-installer.exe"));
        EXPECT_EQ(choice.workers[1]->GetTargetPath(), DownloadPath("corvexa-setup.exe"));
        EXPECT_EQ(choice.totals.GetTotalBytes(), 150u);
    }

    const PackageChoice productOnly = ChoosePackages(config, false, 2, transfer);
    ASSERT_EQ(productOnly.workers.size(), 1u);
    EXPECT_EQ(productOnly.totals.GetTotalBytes(), 100u);
}

TEST_F(PackageChoiceTest, ListsACompleteFileAndPlansTheRest) {
    constexpr std::uint32_t kLarge = 100u * 1024 * 1024 + 1;
    const std::wstring framework = DownloadPath("framework-web-installer.exe");
    testing_support::WriteFile(ToUtf8(framework), std::string(50, 'f'));
    SetFileTime(framework, 1700000000);
    ConfigResult config = {
        {"https://h/corvexa-setup.exe", {kLarge}},
        {"https://h/framework-web-installer.exe", {50, 1700000000}},
    };
    {
        const PackageChoice choice = ChoosePackages(config, true, 2, transfer);
        ASSERT_TRUE(choice.available);
        ASSERT_EQ(choice.complete.size(), 1u);
        EXPECT_EQ(choice.complete[0].path, framework);
        ASSERT_EQ(choice.workers.size(), 3u);
        EXPECT_EQ(choice.totals.GetTotalBytes(), kLarge);
    }

    // The same size with another time is not complete.
    config["https://h/framework-web-installer.exe"].time = 1700000001;
    EXPECT_EQ(ChoosePackages(config, true, 2, transfer).workers.size(), 4u);
}
