#include "download/StallWatch.h"

void StallWatch::Restart(std::chrono::milliseconds limit, Clock::time_point now) {
    limit_ = limit;
    lastGrowth_ = now;
    received_ = 0;
    tripped_ = false;
    silence_ = std::chrono::milliseconds(0);
}

bool StallWatch::Stalled(std::int64_t received, Clock::time_point now) {
    if (received > received_) {
        received_ = received;
        lastGrowth_ = now;
    } else if (!tripped_ && limit_.count() > 0 && now - lastGrowth_ >= limit_) {
        tripped_ = true;
        silence_ = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastGrowth_);
    }
    return tripped_;
}
