// Fonts loaded ahead on a thread of their own and handed to the thread that lays out text
// first: the fonts a layout declares, one hand-over, and a warm-up nobody took.

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <fstream>
#include <thread>

#include "support/TestSupport.h"
#include "toolkit/base/Utf.h"
#include "toolkit/builder/LayoutPictures.h"
#include "toolkit/render/FontWarmup.h"
#include "toolkit/render/TextLayout.h"

using namespace DuiLib;
namespace ts = testing_support;

namespace {

TEST(FontWarmupTest, ALayoutNamesEachOfItsFontsOnceInTheirOrder) {
    ts::TempDir dir;
    std::ofstream(dir.Path() / "layout.xml") << R"(<Window size="100,100">
  <Font id="0" name="DejaVu Sans" size="13" default="true"/>
  <Font id="1" name="DejaVu Sans" size="13" bold="true"/>
  <Font id="2" name="DejaVu Sans" size="13" underline="true"/>
  <Font id="3" size="900"/>
  <VerticalLayout><Font name="Not A Window Font"/></VerticalLayout>
</Window>)";
    const auto fonts = FontsOfLayout(Widen((dir.Path() / "layout.xml").string()));
    ASSERT_EQ(fonts.size(), 3u);  // the underlined one draws with the plain one's font
    EXPECT_EQ(fonts[0].family, "DejaVu Sans");
    EXPECT_FALSE(fonts[0].bold);
    EXPECT_TRUE(fonts[1].bold);
    EXPECT_EQ(fonts[2].family, "Sans");  // the builder's defaults, its size limit
    EXPECT_EQ(fonts[2].size, 512);
    EXPECT_TRUE(FontsOfLayout(Widen((dir.Path() / "missing.xml").string())).empty());
}

TEST(FontWarmupTest, TheFirstThreadToLayOutTextTakesTheLoadedFontMapOnce) {
    TFontInfo font;
    font.family = "DejaVu Sans";
    font.size = 13;
    FontWarmup warmup({font});
    std::thread([] {
        PangoFontMap* before = pango_cairo_font_map_get_default();
        EXPECT_TRUE(FontWarmup::AdoptOnThisThread());
        EXPECT_NE(pango_cairo_font_map_get_default(), before);
        EXPECT_FALSE(FontWarmup::AdoptOnThisThread());
        // Text laid out afterwards uses it.
        TextLayout layout(nullptr, nullptr, L"Install Now", 0);
        EXPECT_GT(layout.Size().cx, 0);
    }).join();
    EXPECT_FALSE(FontWarmup::AdoptOnThisThread());
}

// A warm-up destroyed untaken leaves nothing offered; of two, the later is the one offered.
TEST(FontWarmupTest, AWarmUpNobodyTookGoesWithItsOwner) {
    {
        FontWarmup warmup({TFontInfo{}});
    }
    EXPECT_FALSE(FontWarmup::AdoptOnThisThread());
    auto first = std::make_unique<FontWarmup>(std::vector<TFontInfo>{TFontInfo{}});
    FontWarmup second({TFontInfo{}});
    first.reset();  // the later one is the one offered, and stays so
    std::thread([] { EXPECT_TRUE(FontWarmup::AdoptOnThisThread()); }).join();
}

}  // namespace
