#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "download/TransferOptions.h"

// How long a worker waits before its next attempt after a failed one. Many machines started
// together (a lab, a fleet rolled out at once) fail together when the server is down; with
// one fixed pause they would all come back in the same second, again and again. So the pause
// is spread at random around its nominal length, and a server that says when to come back
// (429 or 503 with Retry-After) is believed, up to a cap, with the same spread on top so the
// machines it told the same time still arrive one after another.

// The seconds a Retry-After value asks for, as delta-seconds or as an HTTP date (against
// `nowSeconds`, seconds since 1970; a date already past asks for 0). nullopt for anything
// else: an empty, negative or malformed value is no request to wait.
std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value,
                                                     std::int64_t nowSeconds);

// Whether an answer with this status may carry a Retry-After worth waiting for.
bool AsksToComeBackLater(int httpStatus);

// `base` spread by `spread` (0.5: a factor in [0.5, 1.5]); `unit` is a number in [0, 1) that
// picks the point, so tests can pin both ends. A spread outside [0, 1] is clamped into it.
std::chrono::milliseconds SpreadPause(std::chrono::milliseconds base, double spread, double unit);

// The pause after a failed attempt whose answer had `httpStatus` and `retryAfter` (as the
// server sent it): the server's time (at most options.retryAfterCap) plus a spread share of
// the nominal pause when it asked for one, else the nominal pause spread. `unit` as above.
std::chrono::milliseconds PauseAfterFailure(const TransferOptions& options, int httpStatus,
                                            std::optional<std::chrono::seconds> retryAfter,
                                            double unit);

// A number in [0, 1) from a generator of this thread, seeded once from the system.
double RandomUnit();
