#include "download/StallWatch.h"

void StallWatch::Restart(std::chrono::milliseconds limit, Clock::time_point now) {
    limit_ = limit;
    lastGrowth_ = now;
    received_ = 0;
    tripped_ = false;
}

bool StallWatch::Stalled(std::int64_t received, Clock::time_point now) {
    if (received > received_) {
        received_ = received;
        lastGrowth_ = now;
    } else if (limit_.count() > 0 && now - lastGrowth_ >= limit_) {
        tripped_ = true;
    }
    return tripped_;
}
