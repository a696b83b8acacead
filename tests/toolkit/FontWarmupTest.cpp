// Fonts loaded ahead on a thread of their own and handed to the thread that lays out text
// first: the fonts a layout declares, one hand-over, and a warm-up nobody took.

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <fstream>
#include <thread>

#include "support/TestSupport.h"
#include "toolkit/base/Utf.h"
#include "toolkit/builder/LayoutResources.h"
#include "toolkit/render/FontWarmup.h"
#include "toolkit/render/TextLayout.h"

using namespace DuiLib;
namespace ts = testing_support;

// Pango loads the font configuration on a thread of its own, and GLib, Pango and fontconfig
// synchronise through their own futexes and atomics, which the thread sanitizer does not
// see: what it reports from inside those libraries is theirs. Our own hand-over is still
// checked.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libfontconfig.so.1\n"
           "called_from_lib:libpango-1.0.so.0\n"
           "called_from_lib:libpangoft2-1.0.so.0\n"
           "called_from_lib:libpangocairo-1.0.so.0\n"
           "called_from_lib:libharfbuzz.so.0\n"
           "called_from_lib:libfreetype.so.6\n"
           "called_from_lib:libcairo.so.2\n"
           "called_from_lib:libpixman-1.so.0\n";
}

namespace {

// What a window's text is drawn in, loaded ahead: the default font, then the fonts its
// controls name in the order they name them, each once; a font nothing names waits.
TEST(FontWarmupTest, ALayoutListsTheFontsItsTextIsDrawnInOnceInTheOrderNamed) {
    ts::TempDir dir;
    std::ofstream(dir.Path() / "layout.xml") << R"(<Window size="100,100">
  <Font id="0" name="DejaVu Sans" size="13" default="true"/>
  <Font id="1" name="DejaVu Sans" size="13" bold="true"/>
  <Font id="2" name="DejaVu Sans" size="13" underline="true"/>
  <Font id="3" size="900"/>
  <Font name="DejaVu Sans" size="20"/>
  <Font id="6" name="DejaVu Sans" size="30"/>
  <Default name="Button" value="font=&quot;4&quot; textcolor=&quot;#FF000000&quot;"/>
  <VerticalLayout>
    <Label font="3"/>
    <Label font="2"/>
    <Label font="1"/>
    <Label font="9"/>
    <Font name="Not A Window Font"/>
  </VerticalLayout>
</Window>)";
    const auto fonts = FontsOfLayout(Widen((dir.Path() / "layout.xml").string()));
    ASSERT_EQ(fonts.size(), 4u);
    EXPECT_EQ(fonts[0].family, "DejaVu Sans");  // the default font first
    EXPECT_EQ(fonts[0].size, 13);
    EXPECT_FALSE(fonts[0].bold);
    EXPECT_EQ(fonts[1].size, 20);  // numbered after id 3, named by the buttons' defaults
    EXPECT_EQ(fonts[2].family, "Sans");  // the builder's defaults, its size limit
    EXPECT_EQ(fonts[2].size, 512);
    EXPECT_TRUE(fonts[3].bold);  // the underlined one draws with the plain one's font
    for (const TFontInfo& font : fonts) {
        EXPECT_NE(font.size, 30) << "named by nothing";
    }
    EXPECT_TRUE(FontsOfLayout(Widen((dir.Path() / "missing.xml").string())).empty());
}

TEST(FontWarmupTest, TheFirstThreadToLayOutTextTakesTheLoadedFontMapOnce) {
    TFontInfo font;
    font.family = "DejaVu Sans";
    font.size = 13;
    FontWarmup warmup({font});
    PangoFontMap* adopted = nullptr;
    std::thread([&adopted] {
        EXPECT_TRUE(FontWarmup::AdoptOnThisThread());
        adopted = pango_cairo_font_map_get_default();
        EXPECT_FALSE(FontWarmup::AdoptOnThisThread());
        // Text laid out afterwards uses it.
        TextLayout layout(nullptr, nullptr, L"Install Now", 0);
        EXPECT_GT(layout.Size().cx, 0);
    }).join();
    // Another thread keeps its own default map.
    EXPECT_FALSE(FontWarmup::AdoptOnThisThread());
    EXPECT_NE(pango_cairo_font_map_get_default(), adopted);
}

TEST(FontWarmupTest, AWarmUpNobodyTookGoesWithItsOwner) {
    {
        FontWarmup warmup({TFontInfo{}});
    }
    EXPECT_FALSE(FontWarmup::AdoptOnThisThread());
}

}  // namespace
