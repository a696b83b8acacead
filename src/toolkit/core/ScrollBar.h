#pragma once

#include <optional>

#include "toolkit/base/UIDefs.h"
#include "toolkit/core/ControlUI.h"

typedef struct _cairo cairo_t;

namespace DuiLib {

constexpr int kBarWidth = 6;
constexpr int kBarMargin = 2;
// Room a scrolling container keeps at its right for the bar while its children do not fit.
constexpr int kScrollBarRoom = kBarWidth + 2 * kBarMargin;

// The thumb of the thin vertical scroll bar a scrolling list shows at the right edge of
// `area` when its `content` (pixels) is taller than the `view`, scrolled by `offset`; an empty
// rectangle when everything fits.
RECT ScrollThumb(const RECT& area, int content, int view, int offset);
// Paints that bar: a faint track and the thumb.
void PaintScrollBar(cairo_t* dc, const RECT& area, int content, int view, int offset);
// The offset after a wheel turn (wParam of the wheel event: 120 a notch, upwards positive),
// three rows a notch, kept within 0..content - view.
int WheelScroll(int offset, WPARAM wheel, int row, int content, int view);

// What the mouse does to that bar: a press on the thumb grabs it and it follows the pointer
// until the button is released; a press in the track above or below it moves one view towards
// the pointer. The bar column is a little wider than what is drawn, so it is easy to hit.
class ScrollBarDrag {
public:
    // Whether the bar shows and the point is on its column.
    static bool Hits(const RECT& area, int content, int view, POINT pt);
    // A press on the bar: the new offset (the same one when the thumb was grabbed).
    int Press(const RECT& area, int content, int view, int offset, POINT pt);
    // The offset that keeps the grabbed thumb under the pointer; nothing when none is grabbed.
    std::optional<int> Move(const RECT& area, int content, int view, POINT pt) const;
    void Release() { grabbed_ = false; }
    bool IsGrabbed() const { return grabbed_; }
    // A scrolling control's mouse input as far as it is the bar's (the view is `area`): the
    // wheel anywhere over the control, `line` pixels three times a notch; a press on the bar;
    // the pointer moving while the thumb is grabbed. A release lets the thumb go and stays the
    // control's. The offset after the event when it was the bar's; nothing otherwise.
    std::optional<int> Take(const TEventUI& event, const RECT& area, int content, int offset,
                            int line);

private:
    bool grabbed_ = false;
    // Where on the thumb it was grabbed, from its top.
    int grabY_ = 0;
};

}  // namespace DuiLib
