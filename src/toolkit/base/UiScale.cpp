#include "toolkit/base/UiScale.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace DuiLib {

namespace {

std::atomic<double> g_scale{1.0};
std::atomic<int> g_largestWidth{0};
std::atomic<int> g_largestHeight{0};

}  // namespace

double UiScale() {
    return g_scale.load();
}

void SetUiScale(double scale) {
    g_scale = std::isfinite(scale) ? std::clamp(scale, 1.0, 4.0) : 1.0;
}

int ToDisplay(int units) {
    return static_cast<int>(std::lround(units * UiScale()));
}

int FromDisplay(int pixels) {
    return static_cast<int>(std::lround(pixels / UiScale()));
}

void SetLargestWindow(int cx, int cy) {
    g_largestWidth = std::max(cx, 0);
    g_largestHeight = std::max(cy, 0);
}

int LargestWindowWidth() {
    return g_largestWidth.load();
}

int LargestWindowHeight() {
    return g_largestHeight.load();
}

int ToDisplayCeil(int units) {
    return static_cast<int>(std::ceil(units * UiScale()));
}

}  // namespace DuiLib
