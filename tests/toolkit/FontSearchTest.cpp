// The fonts the warm-up searched are the ones the first frame's text finds: after the
// hand-over, drawing a window's text makes no font search of its own. Pango starts two threads
// for every search (a match and a sort), so a search shows as threads started by the thread
// that draws; this program counts them by standing in for pthread_create.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <cairo.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/render/FontWarmup.h"
#include "toolkit/render/SkinDesc.h"
#include "toolkit/render/TextLayout.h"

namespace {

thread_local int t_threadsStarted = 0;

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    ++t_threadsStarted;
    return real(thread, attributes, start, argument);
}

namespace {

using namespace DuiLib;

TFontInfo Font(int size, bool bold) {
    TFontInfo font;
    font.family = "DejaVu Sans";
    font.size = size;
    font.bold = bold;
    return font;
}

// A window's fonts, drawn on a window-sized surface as a window's text is.
class WindowFonts : public IFontTable {
public:
    explicit WindowFonts(std::vector<TFontInfo> fonts) : fonts_(std::move(fonts)) {}
    ~WindowFonts() {
        cairo_destroy(dc_);
        cairo_surface_destroy(surface_);
    }
    const TFontInfo* GetFont(int index) const override { return &fonts_.at(index); }
    cairo_t* GetPaintDC() const override { return dc_; }
    int Count() const { return static_cast<int>(fonts_.size()); }

private:
    std::vector<TFontInfo> fonts_;
    cairo_surface_t* surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 650, 520);
    cairo_t* dc_ = cairo_create(surface_);
};

// Threads the calling thread started while it laid out and drew `text` in each font, as
// the kinds of text say: one line with an ellipsis (a label, false) or wrapped (a paragraph).
std::vector<int> ThreadsStartedDrawing(const WindowFonts& fonts, const std::wstring& text,
                                       const std::vector<bool>& wrapped) {
    std::vector<int> started;
    for (int font = 0; font < fonts.Count(); ++font) {
        for (const bool wrap : wrapped) {
            const int before = t_threadsStarted;
            TextLayout layout(fonts.GetPaintDC(), &fonts, text, font);
            layout.SetWidth(300, wrap, !wrap);
            EXPECT_GT(layout.Size().cx, 0);
            layout.Draw(fonts.GetPaintDC(), 0, 0, 0xFF000000);
            started.push_back(t_threadsStarted - before);
        }
    }
    return started;
}

// Each on a thread of its own, so each starts with a font map of its own.
std::vector<int> OnNewThread(const std::function<std::vector<int>()>& run) {
    std::vector<int> result;
    std::thread([&result, &run] { result = run(); }).join();
    return result;
}

TEST(FontSearchTest, AFontIsSearchedOnceWhateverTheTextIsLaidOutAs) {
    const WindowFonts fonts({Font(13, false), Font(13, true), Font(28, true)});
    // The font configuration is read once a process, on a thread of its own: before counting.
    OnNewThread([&fonts] { return ThreadsStartedDrawing(fonts, L"A", {true}); });
    const auto wrapped =
        OnNewThread([&fonts] { return ThreadsStartedDrawing(fonts, L"Veltrano Corvexa", {true}); });
    const auto oneLine = OnNewThread(
        [&fonts] { return ThreadsStartedDrawing(fonts, L"Veltrano Corvexa", {false}); });
    for (std::size_t font = 0; font < wrapped.size(); ++font) {
        EXPECT_GT(wrapped[font], 0) << "font " << font << ": searches start no threads any more";
        // A line's height taken from the font looked up under no language searched it again.
        EXPECT_EQ(oneLine[font], wrapped[font]) << "font " << font;
    }
}

TEST(FontSearchTest, TextDrawnAfterTheWarmUpSearchesNoFontAgain) {
    const std::vector<TFontInfo> list = {Font(13, false), Font(13, true), Font(28, true)};
    const WindowFonts fonts(list);
    FontWarmup warmup(list);
    const auto started = OnNewThread([&fonts] {
        EXPECT_TRUE(FontWarmup::AdoptOnThisThread());
        return ThreadsStartedDrawing(fonts, L"Install Now", {false, true});
    });
    for (std::size_t i = 0; i < started.size(); ++i) {
        EXPECT_EQ(started[i], 0) << "font " << i / 2 << (i % 2 ? ", wrapped" : ", one line");
    }
}

}  // namespace
