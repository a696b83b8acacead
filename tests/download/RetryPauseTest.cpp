#include <gtest/gtest.h>

#include <optional>

#include "download/RetryPause.h"

namespace {

using namespace std::chrono_literals;

// 2026-12-17 00:00:00 UTC, the clock the dates below are read against.
constexpr std::int64_t kNow = 1797465600;

struct RetryAfterCase {
    const char* value;
    std::optional<std::chrono::seconds> expected;
};

TEST(RetryAfterTest, ReadsSecondsAndDatesAndRefusesTheRest) {
    const RetryAfterCase cases[] = {
        {"20", 20s},
        {" 0 ", 0s},
        {"60", 60s},
        {"99999999999999999999999", 86400s},  // far too long saturates, never overflows
        {"Thu, 17 Dec 2026 00:00:30 GMT", 30s},
        {"Wed, 16 Dec 2026 23:59:00 GMT", 0s},  // a date already past: come back now
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"5s", std::nullopt},
        {"1.5", std::nullopt},
        {"soon", std::nullopt},
        {"Thu, 99 Foo 2026 99:99:99 GMT", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseRetryAfter(c.value, kNow), c.expected) << '"' << c.value << '"';
    }
}

TEST(RetryPauseTest, SpreadCoversHalfToOneAndAHalfOfThePause) {
    EXPECT_EQ(SpreadPause(3000ms, 0.5, 0.0), 1500ms);
    EXPECT_EQ(SpreadPause(3000ms, 0.5, 0.5), 3000ms);
    EXPECT_EQ(SpreadPause(3000ms, 0.5, 0.999), 4497ms);
    EXPECT_EQ(SpreadPause(3000ms, 0.0, 0.9), 3000ms) << "no spread: the fixed pause";
    EXPECT_EQ(SpreadPause(3000ms, 7.0, 0.0), 0ms) << "a spread past 1 is clamped";
    for (int i = 0; i < 1000; ++i) {
        const double unit = RandomUnit();
        ASSERT_GE(unit, 0.0);
        ASSERT_LT(unit, 1.0);
    }
}

struct PauseCase {
    const char* name;
    int status;
    std::optional<std::chrono::seconds> retryAfter;
    double unit;
    std::chrono::milliseconds expected;
};

TEST(RetryPauseTest, ServerAskingForTimeIsBelievedUpToTheCap) {
    TransferOptions options;  // 3 s pause, spread 0.5, cap 60 s
    const PauseCase cases[] = {
        {"503 with 20 s waits 20 s at least", 503, 20s, 0.0, 20000ms},
        {"429 with 20 s, spread adds up to one pause", 429, 20s, 0.5, 21500ms},
        {"cap exactly", 503, 60s, 0.0, 60000ms},
        {"one past the cap", 503, 61s, 0.0, 60000ms},
        {"a day is the cap", 503, 86400s, 0.0, 60000ms},
        {"503 without Retry-After: spread pause", 503, std::nullopt, 0.0, 1500ms},
        {"500 ignores Retry-After", 500, 20s, 1.0, 4500ms},
        {"no answer at all", 0, std::nullopt, 0.5, 3000ms},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PauseAfterFailure(options, c.status, c.retryAfter, c.unit), c.expected)
            << c.name;
    }
    options.retryJitter = 0.0;
    EXPECT_EQ(PauseAfterFailure(options, 503, 20s, 0.9), 20000ms) << "no spread, no extra";
}

}  // namespace
