#include "app/ProgressText.h"

#include <cstdio>

std::string FormatSpeed(double bytesPerSecond) {
    constexpr double kKilo = 1024.0;
    constexpr double kMega = 1048576.0;
    constexpr double kGiga = 1073741824.0;
    double value = bytesPerSecond;
    const char* unit = "B";
    if (value > kGiga) {
        value /= kGiga;
        unit = "G";
    } else if (value > kMega) {
        value /= kMega;
        unit = "MB";
    } else if (value > kKilo) {
        value /= kKilo;
        unit = "KB";
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f%s/s", value, unit);
    return text;
}

std::string FormatRemaining(double seconds) {
    // A negative, NaN or unrepresentable estimate shows as zeros rather than as garbage.
    if (!(seconds > 0.0) || seconds >= 1e12) {
        seconds = 0.0;
    }
    const int hours = static_cast<int>(seconds / 3600);
    const int minutes = static_cast<int>((seconds - 3600.0 * hours) / 60);
    const int secs = static_cast<int>(seconds - 3600.0 * hours - 60.0 * minutes);
    char text[64];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", hours, minutes, secs);
    return text;
}
