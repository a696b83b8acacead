#include <gtest/gtest.h>

#include "platform/RegistryValuesFile.h"

using platform::RegistryValue;

TEST(RegistryValuesFile, ParsesOnlyWholeRecordsOfHostileFiles) {
    using platform::ParseRegistryValues;
    const std::string good = platform::SerializeRegistryValues(
        {{"A", RegistryValue::Dword(7)}, {"B", RegistryValue::String("text")}});
    EXPECT_EQ(ParseRegistryValues(good).size(), 2u);

    const struct {
        const char* name;
        std::string bytes;
        std::size_t records;
    } cases[] = {
        {"empty", "", 0},
        {"wrong magic", "VCXREG2\n1 1 1\nab", 0},
        {"cut inside the second record", good.substr(0, good.size() - 2), 1},
        {"length past the end", "VCXREG1\n1 1 999999999\nab", 0},
        {"huge length", "VCXREG1\n1 18446744073709551615 1\nab", 0},
        {"negative length", "VCXREG1\n1 -1 1\nab", 0},
        {"no terminator", "VCXREG1\n1 1 1", 0},
        {"dword that is not a number", "VCXREG1\n4 1 3\nAxyz", 0},
        {"dword too large", "VCXREG1\n4 1 11\nA99999999999", 0},
        {"binary garbage", std::string("VCXREG1\n\0\xff\x01 2 3\n", 17), 0},
        {"number with too many digits", "VCXREG1\n1 000000000000000000000001 1\nab", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseRegistryValues(c.bytes).size(), c.records) << c.name;
    }
}
