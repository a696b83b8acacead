#include "toolkit/base/Diagnostics.h"

#include <iostream>
#include <mutex>

namespace DuiLib {

namespace {

std::mutex g_lock;
DiagnosticsHandler g_handler;

}  // namespace

void ReportDiagnostic(std::string_view line) {
    std::lock_guard lock(g_lock);
    if (g_handler) {
        g_handler(line);
    } else {
        std::cerr << "toolkit: " << line << std::endl;
    }
}

DiagnosticsHandler SetDiagnosticsHandler(DiagnosticsHandler handler) {
    std::lock_guard lock(g_lock);
    std::swap(g_handler, handler);
    return handler;
}

void ReportBadValue(std::string_view owner, std::string_view name, std::string_view value) {
    ReportDiagnostic(std::string(owner) + ": bad value '" + std::string(value) + "' for '" +
                     std::string(name) + "'");
}

void ReportUnknownAttribute(std::string_view owner, std::string_view name) {
    ReportDiagnostic(std::string(owner) + ": unknown attribute '" + std::string(name) + "'");
}

}  // namespace DuiLib
