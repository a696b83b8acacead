#include "toolkit/controls/KeyPress.h"

namespace DuiLib {

KeyPress::Outcome KeyPress::Handle(const TEventUI& event, bool enterClicks) {
    bool modified = (event.wKeyState & (KF_ALTDOWN | KF_CTRLDOWN)) != 0;
    bool repeat = (event.wKeyState & KF_REPEAT) != 0;
    if (event.Type == UIEVENT_KILLFOCUS) {
        Cancel();
        return Outcome::NotMine;
    }
    if (modified) {
        return Outcome::NotMine;
    }
    if (event.Type == UIEVENT_KEYDOWN && event.wParam == VK_SPACE) {
        if (!repeat) {
            spaceDown_ = true;
        }
        return Outcome::Taken;
    }
    if (event.Type == UIEVENT_KEYUP && event.wParam == VK_SPACE) {
        if (!spaceDown_) {
            return Outcome::NotMine;
        }
        spaceDown_ = false;
        return Outcome::Click;
    }
    if (event.Type == UIEVENT_KEYDOWN && event.wParam == VK_RETURN && enterClicks) {
        return repeat ? Outcome::Taken : Outcome::Click;
    }
    return Outcome::NotMine;
}

}  // namespace DuiLib
