#pragma once

#include "toolkit/core/ControlUI.h"

namespace DuiLib {

// How a focused clickable control answers the keyboard: Space pushes it and clicks once on
// release (auto-repeat while held never clicks again), Enter clicks at once (but not on a
// repeat, so a held Enter cannot also answer the dialog it opened).
class KeyPress {
public:
    enum class Outcome { NotMine, Taken, Click };
    // `enterClicks` false leaves Enter to the window (a check box does: Enter is the
    // dialog's default button there).
    Outcome Handle(const TEventUI& event, bool enterClicks = true);
    bool IsSpaceDown() const { return spaceDown_; }
    // The focus went: the push ends without a click.
    void Cancel() { spaceDown_ = false; }

private:
    bool spaceDown_ = false;
};

}  // namespace DuiLib
