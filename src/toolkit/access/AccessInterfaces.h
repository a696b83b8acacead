#pragma once

#include <atk/atk.h>

// The ATK interfaces the accessible types implement; each fills its table.
namespace DuiLib::access {

void InitComponent(AtkComponentIface* iface);
// "click", "toggle" or "press": what a click on the control does, run from the message loop
// right after the request is answered (a click may open a modal dialog, whose loop must not
// run inside the screen reader's call).
void InitAction(AtkActionIface* iface);
void InitText(AtkTextIface* iface);
void InitEditableText(AtkEditableTextIface* iface);
void InitValue(AtkValueIface* iface);

}  // namespace DuiLib::access
