#pragma once

#include <string>

// "%.2f%s/s" with the unit B, KB, MB or G, chosen by strict comparison: exactly 1024 bytes
// per second stays "1024.00B/s".
std::string FormatSpeed(double bytesPerSecond);

// "%02d:%02d:%02d" of a number of seconds (whole seconds, truncated).
std::string FormatRemaining(double seconds);
