#pragma once

#include <atk/atk.h>

#include <chrono>
#include <string>

#include "toolkit/access/ValueThrottle.h"

namespace DuiLib {
class CControlUI;
class CPaintManagerUI;
}  // namespace DuiLib

namespace DuiLib::access {

enum class Kind { Control, Window, ComboList };

// What was last announced about one object, so only real changes are announced again, and
// the strings ATK hands out by pointer stay alive.
struct Reported {
    std::string nameUtf8;
    std::string descriptionUtf8;
    std::wstring name;
    std::wstring text;
    guint64 states = 0;
    bool statesKnown = false;
    // At most two value announcements a second.
    ValueThrottle throttle{std::chrono::milliseconds(500)};
    int value = -1;
};

}  // namespace DuiLib::access

// One accessible object: a control, a window (frame or dialog) or a combo's list. The
// pointers go null when what they stand for is destroyed; the object then reports itself
// defunct until the bridge lets go of it.
struct VcxAccessible {
    AtkObject parent;
    DuiLib::CControlUI* control;
    DuiLib::CPaintManagerUI* manager;
    DuiLib::access::Kind kind;
    DuiLib::access::Reported* reported;
};

namespace DuiLib::access {

VcxAccessible* AsAccessible(AtkObject* object);
// Registers the object types, and with them the ATK interfaces they implement, so listeners
// can be hooked to those interfaces' signals before the first object exists.
void RegisterAccessibleTypes();
// A new object (one reference, the caller's) of the type whose interfaces the control's role
// needs; its parent is found on demand.
AtkObject* NewControlAccessible(CControlUI& control);
AtkObject* NewWindowAccessible(CPaintManagerUI& manager);
AtkObject* NewComboListAccessible(CControlUI& combo);
// The state set as ATK would report it now, as bits of AtkStateType.
guint64 CurrentStates(VcxAccessible* object);
std::wstring CurrentName(VcxAccessible* object);
// The object's text for the Text interface ("" for objects without one).
std::wstring CurrentText(VcxAccessible* object);
// Severs the object from what it stood for (destroyed): it turns defunct.
void Sever(VcxAccessible* object);

}  // namespace DuiLib::access
