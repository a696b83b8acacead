#include "toolkit/system/DisplayScale.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace DuiLib::detail {

namespace {

double Quarter(double scale) {
    return std::round(scale * 4.0) / 4.0;
}

// Xft.dpi from the X server's resources (what xrdb loaded), as a factor of 96 dpi.
std::optional<double> XftScale() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) != "x11") {
        return std::nullopt;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return std::nullopt;
    }
    std::optional<double> scale;
    XrmInitialize();
    if (const char* resources = XResourceManagerString(display)) {
        XrmDatabase database = XrmGetStringDatabase(resources);
        char* type = nullptr;
        XrmValue value{};
        if (database && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) &&
            value.addr) {
            char* end = nullptr;
            double dpi = std::strtod(value.addr, &end);
            if (end != value.addr && dpi > 0) {
                scale = ParseScale(std::to_string(dpi / 96.0));
            }
        }
        if (database) {
            XrmDestroyDatabase(database);
        }
    }
    XCloseDisplay(display);
    return scale;
}

}  // namespace

std::optional<double> ParseScale(std::string_view text) {
    std::string copy(text);
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    if (copy.empty() || end == copy.c_str() || *end != '\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    value = Quarter(value);
    if (value < 1.0 || value > 4.0) {
        return std::nullopt;
    }
    return value;
}

double FitScale(double scale, int workWidth, int workHeight, int needWidth, int needHeight) {
    if (workWidth <= 0 || workHeight <= 0) {
        return scale;
    }
    double fitted = scale;
    while (fitted > 1.0 && ((needWidth > 0 && needWidth * fitted > workWidth) ||
                            (needHeight > 0 && needHeight * fitted > workHeight))) {
        fitted = std::max(1.0, std::ceil(fitted * 4.0 - 1.0 - 1e-9) / 4.0);
    }
    return fitted;
}

double ReadDisplayScale() {
    if (const char* own = std::getenv("VCX_UI_SCALE")) {
        if (auto scale = ParseScale(own)) {
            return *scale;
        }
    }
    if (const char* gdk = std::getenv("GDK_SCALE")) {
        if (auto scale = ParseScale(gdk); scale && *scale == std::floor(*scale)) {
            return *scale;
        }
    }
    return XftScale().value_or(1.0);
}

}  // namespace DuiLib::detail
