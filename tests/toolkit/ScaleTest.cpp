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
                 // To the nearest quarter, not down.
                 {"1.2", 1.25},
                 {"1.4", 1.5},
                 {"1.12", 1.0},
                 {"1.125", 1.25},
                 {"1.6", 1.5},
                 {"1.74", 1.75},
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

// The options window with the least of its panel is 650 by 580 layout units.
TEST(ScaleTest, AScreenTooSmallForTheLargestWindowGetsTheLargestQuarterThatHoldsIt) {
    struct Case {
        double asked;
        int workWidth, workHeight;
        double used;
    } cases[] = {
        {2.0, 1920, 1080, 1.75},  // 580 x 2 = 1160 does not fit, 1015 does
        {1.5, 1366, 768, 1.25},   // 870 does not, 725 does
        {1.0, 1024, 600, 1.0},    // fits
        {1.25, 800, 600, 1.0},    // 725 does not; never below 1
        {2.0, 3840, 2160, 2.0},   // fits as asked
        {2.0, 1300, 1160, 2.0},   // exactly the size: fits
        {2.0, 1299, 1160, 1.75},  // one pixel short
        {3.0, 1920, 1080, 1.75},  // several steps down
        {2.0, 0, 0, 2.0},         // work area unknown: as asked
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detail::FitScale(c.asked, c.workWidth, c.workHeight, 650, 580), c.used)
            << c.asked << " on " << c.workWidth << "x" << c.workHeight;
    }
    EXPECT_EQ(detail::FitScale(2.0, 1920, 1080, 0, 0), 2.0) << "no window size given";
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
