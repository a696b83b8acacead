#include <gtest/gtest.h>

#include <optional>

#include "installers/FrameworkCheck.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

namespace {
constexpr const char* kKey = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
}

TEST(IsFrameworkPresent, ReadsTheReleaseOfThe32BitView) {
    using platform::RegistryValue;
    const struct {
        const char* name;
        bool createKey;
        std::optional<RegistryValue> release;
        std::optional<RegistryValue> install;
        std::uint32_t minimum;
        bool present;
    } cases[] = {
        {"no key", false, {}, {}, 0, false},
        {"release equal to the minimum", true, RegistryValue::Dword(379893), {}, 379893, true},
        {"release one lower", true, RegistryValue::Dword(379892), {}, 379893, false},
        {"newer release", true, RegistryValue::Dword(533320), {}, 379893, true},
        {"release stored as text", true, RegistryValue::String("379893"), {}, 379893, false},
        {"install flag without release, non-zero minimum",
         true,
         {},
         RegistryValue::Dword(1),
         379893,
         false},
        {"install flag without release, zero minimum", true, {}, RegistryValue::Dword(1), 0, true},
        {"install flag 0", true, {}, RegistryValue::Dword(0), 0, false},
        {"install flag as text", true, {}, RegistryValue::String("1"), 0, false},
        {"empty key", true, {}, {}, 0, false},
        {"release wins over install", true, RegistryValue::Dword(5), RegistryValue::Dword(1), 6,
         false},
        {"unsigned comparison", true, RegistryValue::Dword(0xFFFFFFFFu), {}, 379893, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::IsolatedMachine machine;
        if (c.createKey) {
            auto key = platform::RegistryKey::Create(platform::RegistryHive::LocalMachine, kKey);
            ASSERT_TRUE(key);
            if (c.release) {
                key->Set("Release", *c.release);
            }
            if (c.install) {
                key->Set("Install", *c.install);
            }
        }
        EXPECT_EQ(IsFrameworkPresent(c.minimum), c.present);
    }
}

TEST(IsFrameworkPresent, DoesNotSeeTheNativeView) {
    testing_support::IsolatedMachine machine;
    auto key = platform::RegistryKey::Create(platform::RegistryHive::LocalMachine, kKey,
                                             platform::RegistryView::Bits64);
    key->Set("Release", platform::RegistryValue::Dword(533320));
    EXPECT_FALSE(IsFrameworkPresent(kRequiredFrameworkRelease));
}
