#include <gtest/gtest.h>

#include "app/ProgressText.h"

TEST(FormatSpeed, ChoosesTheUnitByStrictComparison) {
    const struct {
        double bytesPerSecond;
        const char* text;
    } cases[] = {
        {0, "0.00B/s"},
        {1023, "1023.00B/s"},
        {1024, "1024.00B/s"},
        {1025, "1.00KB/s"},
        {1048576, "1024.00KB/s"},
        {1048577, "1.00MB/s"},
        {1073741824, "1024.00MB/s"},
        {1073741825, "1.00G/s"},
        {5.5 * 1073741824, "5.50G/s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSpeed(c.bytesPerSecond), c.text) << c.bytesPerSecond;
    }
}

TEST(FormatRemaining, SplitsSecondsIntoHoursMinutesSeconds) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},     {59.99, "00:00:59"},   {60, "00:01:00"}, {3725.9, "01:02:05"},
        {86399, "23:59:59"}, {360000, "100:00:00"}, {-5, "00:00:00"}, {1e300, "00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatRemaining(c.seconds), c.text) << c.seconds;
    }
}
