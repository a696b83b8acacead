#include "installers/ProgressThrottle.h"

bool ProgressThrottle::Pass(Clock::time_point now) {
    std::lock_guard hold(lock);
    if (!lastPassed) {
        lastPassed = now;
        return false;
    }
    if (now - *lastPassed < kInterval) {
        return false;
    }
    lastPassed = now;
    return true;
}
