#include <cairo.h>

#include "toolkit/base/UiScale.h"
#include "toolkit/core/ControlUI.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/render/RenderEngine.h"

// The render engine's picture of a control tree: it lives with the controls it paints, so
// the render layer needs to know no control.
namespace DuiLib {

std::unique_ptr<CBitmap> CRenderEngine::GenerateBitmap(CPaintManagerUI* manager,
                                                       CControlUI* control, const RECT& rc) {
    if (!control) {
        return nullptr;
    }
    if (manager) {
        manager->LayoutIfNeeded();
    }
    // The display's pixels, as the window paints them: a capture shown again is as crisp as
    // the control itself, pictures at 2x included.
    const double scale = UiScale();
    auto bitmap = CBitmap::Create(ToDisplayCeil(rc.Width()), ToDisplayCeil(rc.Height()));
    if (!bitmap) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(bitmap->Surface());
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -rc.left, -rc.top);
    control->DoPaint(cr, rc);
    cairo_destroy(cr);
    cairo_surface_flush(bitmap->Surface());
    return bitmap;
}

}  // namespace DuiLib
