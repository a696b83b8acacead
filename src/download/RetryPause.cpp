#include "download/RetryPause.h"

#include <curl/curl.h>

#include <algorithm>
#include <random>
#include <string>

#include "download/HeaderText.h"

namespace {

// Anything past a day is as good as "much later": the cap decides anyway, and the sum can
// never overflow.
constexpr std::int64_t kLongestAsked = 86400;

}  // namespace

std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value,
                                                     std::int64_t nowSeconds) {
    value = TrimHeaderValue(value);
    if (value.empty()) {
        return std::nullopt;
    }
    if (value.find_first_not_of("0123456789") == std::string_view::npos) {
        std::int64_t seconds = 0;
        for (char c : value) {
            seconds = std::min<std::int64_t>(seconds * 10 + (c - '0'), kLongestAsked);
        }
        return std::chrono::seconds(seconds);
    }
    // An HTTP date names a weekday and a month; a bare word or a signed number is not one.
    if (value.size() > 64 || value.find_first_of(",") == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string date(value);
    const time_t when = curl_getdate(date.c_str(), nullptr);
    if (when < 0) {
        return std::nullopt;
    }
    return std::chrono::seconds(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(when) - nowSeconds, 0, kLongestAsked));
}

bool AsksToComeBackLater(int httpStatus) {
    return httpStatus == 429 || httpStatus == 503;
}

std::chrono::milliseconds SpreadPause(std::chrono::milliseconds base, double spread, double unit) {
    spread = std::clamp(spread, 0.0, 1.0);
    unit = std::clamp(unit, 0.0, 1.0);
    const double factor = 1.0 - spread + 2.0 * spread * unit;
    return std::chrono::milliseconds(
        static_cast<std::int64_t>(static_cast<double>(base.count()) * factor));
}

std::chrono::milliseconds PauseAfterFailure(const TransferOptions& options, int httpStatus,
                                            std::optional<std::chrono::seconds> retryAfter,
                                            double unit) {
    if (!AsksToComeBackLater(httpStatus) || !retryAfter || options.retryAfterCap.count() <= 0) {
        return SpreadPause(options.retryPause, options.retryJitter, unit);
    }
    const std::chrono::milliseconds asked = std::min<std::chrono::milliseconds>(
        std::chrono::duration_cast<std::chrono::milliseconds>(*retryAfter), options.retryAfterCap);
    // Never earlier than asked: the spread only adds, up to twice its share of the pause.
    const auto extra = std::chrono::milliseconds(static_cast<std::int64_t>(
        static_cast<double>(options.retryPause.count()) * 2.0 *
        std::clamp(options.retryJitter, 0.0, 1.0) * std::clamp(unit, 0.0, 1.0)));
    return asked + extra;
}

double RandomUnit() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}
