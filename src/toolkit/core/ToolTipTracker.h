#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/base/UIDefs.h"

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;
namespace detail {
class ToolTipWindow;
}

// The tooltip of one window (a control's `tooltip`): shown once the pointer has rested on the
// control for half a second, just below the pointer and inside the screen's work area, drawn
// at the display's scale. It goes when the pointer leaves the control or the window, on a
// click or a key, and when the window goes inactive; after a click or a key it comes back
// only once the pointer has left the control and come back.
class ToolTipTracker {
public:
    using Translator = std::function<std::wstring(const std::wstring&)>;

    explicit ToolTipTracker(CPaintManagerUI& manager);
    ~ToolTipTracker();
    ToolTipTracker(const ToolTipTracker&) = delete;
    ToolTipTracker& operator=(const ToolTipTracker&) = delete;

    // Turns the layout's tooltip text into the one shown (the window's language).
    void SetTranslator(Translator translate) { translate_ = std::move(translate); }
    std::wstring Translate(const std::wstring& text) const {
        return translate_ ? translate_(text) : text;
    }
    // The pointer is at a client point over `control` (null: over nothing that takes input).
    void PointerAt(CControlUI* control, POINT pt);
    // A click, a key, the pointer out of the window or the window inactive.
    void Dismiss();
    // The control goes away or is hidden.
    void Forget(CControlUI* control);

    // What is shown now; "" when nothing is.
    const std::wstring& ShownText() const { return shownText_; }
    // The shown tooltip's screen rectangle (layout units); empty when nothing is shown.
    RECT ShownRect() const { return shownText_.empty() ? RECT{} : shownRect_; }

private:
    void StartWaiting();
    void StopWaiting();
    void Show();
    void Hide();

    CPaintManagerUI& manager_;
    Translator translate_;
    std::unique_ptr<detail::ToolTipWindow> window_;
    CControlUI* control_ = nullptr;
    // Dismissed for this control until the pointer leaves it.
    bool dismissed_ = false;
    bool waiting_ = false;
    POINT pointer_;
    std::wstring shownText_;
    RECT shownRect_;
};

}  // namespace DuiLib
