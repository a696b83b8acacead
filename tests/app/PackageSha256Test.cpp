#include <gtest/gtest.h>

#include <vector>

#include "app/InstallerLog.h"
#include "app/PackageSha256.h"
#include "support/TestSupport.h"

using testing_support::Upper;

namespace {

const std::string kLower = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

}  // namespace

TEST(PackageSha256, AcceptsSixtyFourHexDigitsInAnyCaseAndLogsWhatItRefuses) {
    const struct {
        const char* name;
        std::string value;
        std::optional<std::string> parsed;
        bool logged;
    } cases[] = {
        {"lower case", kLower, kLower, false},
        {"upper case", Upper(kLower), kLower, false},
        {"mixed case with blanks", " \t" + Upper(kLower.substr(0, 32)) + kLower.substr(32) + "\r",
         kLower, false},
        {"absent", "", std::nullopt, false},
        {"blanks only", "  \t", std::nullopt, false},
        {"one digit short", kLower.substr(1), std::nullopt, true},
        {"one digit too many", kLower + "0", std::nullopt, true},
        {"not hex", kLower.substr(0, 63) + "g", std::nullopt, true},
        {"prefixed", "0x" + kLower.substr(2), std::nullopt, true},
        {"blank inside", kLower.substr(0, 32) + " " + kLower.substr(33), std::nullopt, true},
        {"embedded nul", kLower.substr(0, 10) + std::string(1, '\0') + kLower.substr(11),
         std::nullopt, true},
        {"high bytes", std::string(64, '\xff'), std::nullopt, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> logged;
        installer_log::SetEcho([&](std::string_view line) { logged.emplace_back(line); });
        EXPECT_EQ(ParsePackageSha256("FrameworkSha256", c.value), c.parsed) << c.name;
        installer_log::SetEcho({});
        // The log folds a line equal to the one before: each case starts with none before.
        installer_log::EndRun();
        ASSERT_EQ(logged.size(), c.logged ? 1u : 0u) << c.name;
        if (c.logged) {
            EXPECT_NE(logged[0].find("configuration: FrameworkSha256 is not 64 hex digits"),
                      std::string::npos)
                << logged[0];
        }
    }
}
