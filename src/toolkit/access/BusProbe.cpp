#include "toolkit/access/BusProbe.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <cstring>

namespace DuiLib::access {

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Whether the accessibility bus's launcher holds its name on the session bus. A private
// connection, closed again, and no auto-start: asking must not launch the bus.
bool LauncherRuns(const char* sessionAddress) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(sessionAddress, &error);
    bool owned = false;
    if (connection) {
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
        if (dbus_bus_register(connection, &error)) {
            owned = dbus_bus_name_has_owner(connection, "org.a11y.Bus", &error);
        }
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
    dbus_error_free(&error);
    return owned;
}

}  // namespace

bool AccessibilityBusPresent() {
    if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::strcmp(off, "1") == 0) {
        return false;
    }
    if (Set("AT_SPI_BUS_ADDRESS")) {
        return true;
    }
    if (!Set("DBUS_SESSION_BUS_ADDRESS")) {
        return false;
    }
    return LauncherRuns(std::getenv("DBUS_SESSION_BUS_ADDRESS"));
}

}  // namespace DuiLib::access
