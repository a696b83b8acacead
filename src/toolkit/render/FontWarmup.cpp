#include "toolkit/render/FontWarmup.h"

#include <pango/pangocairo.h>

#include <atomic>
#include <mutex>

#include "platform/StepTimes.h"
#include "toolkit/base/UiScale.h"
#include "toolkit/render/LayoutFont.h"

namespace DuiLib {

namespace {

std::mutex g_lock;
FontWarmup* g_offered = nullptr;        // under g_lock
std::atomic<bool> g_anyOffered{false};  // lets text layout skip the lock

// Letters, digits and punctuation: what a window's first lines need from each font.
constexpr char kSample[] = "Aa Zz 0123456789 .,:;!?()%-";

}  // namespace

FontWarmup::FontWarmup(std::vector<TFontInfo> fonts)
    : worker_(&FontWarmup::Run, this, std::move(fonts)) {
    std::lock_guard guard(g_lock);
    g_offered = this;
    g_anyOffered = true;
}

FontWarmup::~FontWarmup() {
    // Under the lock: a thread adopting this warm-up finishes before it goes.
    std::lock_guard guard(g_lock);
    if (g_offered == this) {
        g_offered = nullptr;
        g_anyOffered = false;
    }
    if (worker_.joinable()) {
        worker_.join();
    }
    if (map_) {
        g_object_unref(map_);
    }
}

void FontWarmup::Run(std::vector<TFontInfo> fonts) {
    // On its own thread, beside the window's making: a first frame that waits for the fonts
    // shows it as "fonts and text" there.
    platform::step_times::Scope step("font warm-up (its own thread)");
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    SetTextLanguage(context);
    // Set up as a window's text is: Pango keeps the fonts it found for a context's scale and
    // surface options, so fonts found for other ones would be found again at the first paint.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* dc = cairo_create(surface);
    cairo_scale(dc, UiScale(), UiScale());
    pango_cairo_update_context(dc, context);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_text(layout, kSample, -1);
    // One line, as most of a window's text is: its height comes from the font's metrics,
    // which are measured once a font.
    pango_layout_set_height(layout, 0);
    for (const TFontInfo& font : fonts) {
        SetLayoutFont(layout, font);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
    }
    g_object_unref(layout);
    g_object_unref(context);
    cairo_destroy(dc);
    cairo_surface_destroy(surface);
    map_ = map;
}

bool FontWarmup::AdoptOnThisThread() {
    if (!g_anyOffered.load()) {
        return false;
    }
    std::lock_guard guard(g_lock);
    FontWarmup* warmup = g_offered;
    if (!warmup) {
        return false;
    }
    g_offered = nullptr;
    g_anyOffered = false;
    if (warmup->worker_.joinable()) {
        warmup->worker_.join();
    }
    PangoFontMap* map = warmup->map_;
    warmup->map_ = nullptr;
    if (!map) {
        return false;
    }
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
    g_object_unref(map);
    return true;
}

}  // namespace DuiLib
