#pragma once

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;

// What a control or window tells the accessibility layer. A hint says "look again": the
// layer compares with what it last reported and announces only real changes, so a caller
// never has to know whether anything changed.
enum class AccessHint {
    States,    // focus, checked, enabled bits
    Shown,     // visibility, its own or an ancestor's
    Text,      // the text (a combo's selected item, an edit's content)
    Caret,     // an edit's caret or selection
    Value,     // a progress bar's value
    Gone,      // the control is being destroyed
};

enum class WindowHint {
    Created,    // its control tree is attached
    Shown,      // painted for the first time
    Activated,  // has the keyboard
    Deactivated,
    Gone,       // the paint manager is being destroyed
};

// Implemented by the accessibility layer when a screen reader can listen; null otherwise, and
// then every hint costs one test.
class IAccessListener {
public:
    virtual void ControlHint(CControlUI& control, AccessHint hint) = 0;
    virtual void WindowHint(CPaintManagerUI& manager, WindowHint hint) = 0;

protected:
    ~IAccessListener() = default;
};

void SetAccessListener(IAccessListener* listener);
IAccessListener* GetAccessListener();

inline void TellAccess(CControlUI& control, AccessHint hint) {
    if (IAccessListener* listener = GetAccessListener()) {
        listener->ControlHint(control, hint);
    }
}

inline void TellAccess(CPaintManagerUI& manager, WindowHint hint) {
    if (IAccessListener* listener = GetAccessListener()) {
        listener->WindowHint(manager, hint);
    }
}

}  // namespace DuiLib
