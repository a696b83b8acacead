// The display scale: how it is read, and a window at twice the density (offscreen driver).

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "Headless.h"
#include "support/TestSupport.h"
#include "toolkit/base/UiScale.h"
#include "toolkit/system/DisplayScale.h"
#include "toolkit/system/MessageQueue.h"

using namespace DuiLib;
using headless::Pump;
using headless::TestWindow;

TEST(ScaleTest, ScaleTextsAreReadAsFactorsWithinOneToFour) {
    struct Case {
        const char* text;
        std::optional<double> scale;
    } cases[] = {{"1", 1.0},
                 {"2", 2.0},
                 {"3", 3.0},
                 {"1.5", 1.5},
                 {"1.3", 1.25},
                 {"2.0", 2.0},
                 {"0.5", std::nullopt},
                 {"5", std::nullopt},
                 {"", std::nullopt},
                 {"2x", std::nullopt},
                 {"nan", std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(detail::ParseScale(c.text), c.scale) << c.text;
    }
}

TEST(ScaleTest, DoubleSizePicturesSitBesideTheirOriginals) {
    EXPECT_EQ(DoubleSizeName("/skin/btn_close.png"), "/skin/btn_close@2x.png");
    EXPECT_EQ(DoubleSizeName("/skin.d/icon"), "/skin.d/icon@2x");
}

TEST(ScaleTest, AWindowAtTwiceTheDensityKeepsItsLayoutAndTakesTheDoubleSizeArt) {
    testing_support::TempDir dir;
    auto write = [&](const char* name, int side, double red) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, red, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(s, (dir / name).c_str());
        cairo_surface_destroy(s);
    };
    write("art.png", 10, 0.0);
    write("art@2x.png", 20, 1.0);
    CPaintManagerUI::SetResourcePath(Widen(dir.Path().string()));
    ASSERT_TRUE(detail::EnsureVideo()) << "the display is up (it reads its own scale)";
    SetUiScale(2.0);
    {
        TestWindow window(
            LR"(<Window size="200,100"><HorizontalLayout>
          <Control name="pic" width="10" bkimage="art.png"/>
          <Button name="ok" text="OK"/>
        </HorizontalLayout></Window>)");
        ASSERT_TRUE(window.Open(200, 100));
        EXPECT_EQ(window.GetClientRect().right, 200) << "layout units";
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window.GetSDLWindow(), &w, &h);
        EXPECT_EQ(w, 400) << "display pixels";
        CPaintManagerUI& manager = window.GetPaintManager();
        manager.UpdateNow();
        cairo_surface_t* surface = manager.GetPaintSurface();
        EXPECT_EQ(cairo_image_surface_get_width(surface), 400);
        cairo_surface_flush(surface);
        // The 2x picture (red) fills the 10-unit control: 20 display pixels.
        auto pixel = [&](int x, int y) {
            const unsigned char* row =
                cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
            return reinterpret_cast<const std::uint32_t*>(row)[x];
        };
        EXPECT_EQ(pixel(19, 50), 0xFFFF0000u);
        window.Click(L"ok");
        EXPECT_TRUE(window.Noted("click:ok")) << "a click lands in layout units";
        window.DestroyWindow();
    }
    SetUiScale(1.0);
}
