#include "app/InstallPublic.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

using testing_support::IsolatedMachine;

TEST(InstallPublic, StartsWithTheInitialValues) {
    IsolatedMachine machine;
    CInstallPublic state;
    EXPECT_EQ(state.GetResult(), 0);
    EXPECT_EQ(state.GetPageState(), 1);
    EXPECT_EQ(state.GetInstallPath(), L"/opt");
    EXPECT_EQ(state.GetLanguage(), L"en");
    EXPECT_TRUE(state.GetExperienceOptIn());
}
