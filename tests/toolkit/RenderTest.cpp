// What the toolkit draws: control captures against the window's own render, text through
// fontconfig fallback, the per-pixel blend, and the window region.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "Headless.h"
#include "support/TestSupport.h"
#include "toolkit/base/UiScale.h"
#include "toolkit/render/RenderEngine.h"
#include "toolkit/render/SkinDesc.h"
#include "toolkit/render/TextLayout.h"
#include "toolkit/system/MessageQueue.h"

using namespace DuiLib;
using headless::Pump;
using headless::TestWindow;
namespace ts = testing_support;

namespace {

// A picture with a different colour in every pixel, so a shifted or scaled copy shows.
void WritePattern(const std::filesystem::path& path, int w, int h) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    auto* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            row[x] = 0xFF000000u |
                     static_cast<std::uint32_t>((x * 3) << 16 | (y * 5) << 8 | ((x + y) & 0xFF));
        }
    }
    cairo_surface_mark_dirty(surface);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

std::uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    auto* data = cairo_image_surface_get_data(surface);
    return reinterpret_cast<std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        WritePattern(dir_ / "pattern.png", 80, 50);
        CPaintManagerUI::SetResourcePath(Widen(dir_.Path().string()));
    }
    void TearDown() override { CPaintManagerUI::SetResourcePath(L""); }

    ts::TempDir dir_;
};

constexpr const wchar_t* kPanelLayout =
    LR"(<Window size="200,150">
  <VerticalLayout bkcolor="#FF204060">
    <VerticalLayout name="panel" float="true" pos="30,20,170,120" bkimage="file='pattern.png'" inset="10,10,10,10">
      <Label name="caption" text="Ab 日本" height="20" textcolor="#FFFFFFFF" bkcolor="#80000000"/>
      <Progress name="bar" height="8" value="60" forecolor="#FFFFC000" bkcolor="#FF303030"/>
      <Control name="box" bkcolor="#FF00FF00" bordercolor="#FFFF0000" bordersize="2" borderround="6,6"/>
    </VerticalLayout>
  </VerticalLayout>
</Window>)";

}  // namespace

// The capture has the display's pixels at every scale: the same pixels the window shows.
class CaptureAtScale : public RenderTest, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(detail::EnsureVideo()) << "the display is up (it reads its own scale)";
        SetUiScale(GetParam());
    }
    void TearDown() override {
        SetUiScale(1.0);
        RenderTest::TearDown();
    }
};

TEST_P(CaptureAtScale, GenerateBitmapMatchesTheWindowsOwnRenderPixelForPixel) {
    const double scale = GetParam();
    auto px = [scale](int units) { return static_cast<int>(units * scale); };
    TestWindow window(kPanelLayout);
    ASSERT_TRUE(window.Open(200, 150));
    CPaintManagerUI& pm = window.GetPaintManager();
    ASSERT_TRUE(pm.RenderToPng((dir_ / "window.png").string()));
    CControlUI* panel = window.Find(L"panel");
    RECT rc = panel->GetPos();
    ASSERT_EQ(rc, (RECT{30, 20, 170, 120}));
    auto bitmap = CRenderEngine::GenerateBitmap(&pm, panel, rc);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->Width(), px(140));
    ASSERT_EQ(bitmap->Height(), px(100));
    EXPECT_EQ(bitmap->Stride(), px(140) * 4);
    cairo_surface_t* screen = pm.GetPaintSurface();
    int differing = 0;
    for (int y = 0; y < px(100); ++y) {
        for (int x = 0; x < px(140); ++x) {
            std::uint32_t captured;
            std::memcpy(&captured, bitmap->Bits() + y * bitmap->Stride() + x * 4, 4);
            differing += captured != PixelAt(screen, px(rc.left) + x, px(rc.top) + y);
        }
    }
    // At a fractional scale, text edges may round a pixel differently at another origin.
    const bool whole = scale == static_cast<int>(scale);
    EXPECT_LE(differing, whole ? 0 : px(140) * px(100) / 200);
    // Bytes in memory are blue, green, red, alpha: the middle of the green box.
    RECT box = window.Find(L"box")->GetPos();
    const std::uint8_t* green = bitmap->Bits() +
                                px((box.top + box.bottom) / 2 - rc.top) * bitmap->Stride() +
                                px((box.left + box.right) / 2 - rc.left) * 4;
    EXPECT_EQ((std::vector<int>{green[0], green[1], green[2], green[3]}),
              (std::vector<int>{0x00, 0xFF, 0x00, 0xFF}));
    window.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Scales, CaptureAtScale, ::testing::Values(1.0, 1.5, 2.0));

TEST_F(RenderTest, GenerateBitmapRefusesAnEmptyRectangle) {
    CLabelUI label;
    EXPECT_EQ(CRenderEngine::GenerateBitmap(nullptr, &label, {10, 10, 10, 40}), nullptr);
    EXPECT_EQ(CRenderEngine::GenerateBitmap(nullptr, nullptr, {0, 0, 10, 10}), nullptr);
}

TEST_F(RenderTest, AlphaBlendUsesPerPixelAlphaAndTheConstantAlpha) {
    auto source = CBitmap::Create(4, 1);
    auto* px = reinterpret_cast<std::uint32_t*>(source->Bits());
    px[0] = 0xFFFF0000;  // opaque red
    px[1] = 0x80800000;  // half-covered red (premultiplied)
    px[2] = 0x00000000;  // transparent
    px[3] = 0xFF0000FF;  // opaque blue
    source->MarkDirty();
    auto target = CBitmap::Create(4, 1);
    cairo_t* dst = cairo_create(target->Surface());
    cairo_set_source_rgb(dst, 0, 1, 0);
    cairo_paint(dst);
    cairo_t* src = cairo_create(source->Surface());
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst, 0, 0, 4, 1, src, 0, 0, 4, 1, blend));
    auto* out = reinterpret_cast<std::uint32_t*>(target->Bits());
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[1], 0xFF807F00u);
    EXPECT_EQ(out[2], 0xFF00FF00u);
    EXPECT_EQ(out[3], 0xFF0000FFu);
    EXPECT_FALSE(AlphaBlend(dst, 0, 0, 0, 1, src, 0, 0, 4, 1, blend));
    cairo_destroy(src);
    cairo_destroy(dst);
}

TEST_F(RenderTest, JapaneseTextFindsItsGlyphsThroughFontconfig) {
    CPaintManagerUI pm;
    pm.AddFont(0, TFontInfo{"DejaVu Sans", 14}, true);
    SIZE ascii = CRenderEngine::MeasureText(&pm, L"Install", 0);
    SIZE japanese = CRenderEngine::MeasureText(&pm, L"インストール", 0);
    EXPECT_GT(ascii.cx, 20);
    EXPECT_GT(japanese.cx, 6 * 10) << "six wide glyphs, not empty boxes";
    TextLayout layout(nullptr, &pm, L"利用規約とプライバシー", 0);
    EXPECT_EQ(layout.UnknownGlyphs(), 0);
    pm.AddFont(1, TFontInfo{"DejaVu Sans", 28}, false);
    EXPECT_GT(CRenderEngine::MeasureText(&pm, L"Install", 1).cx, ascii.cx * 3 / 2);
    EXPECT_EQ(CRenderEngine::MeasureText(nullptr, L"Install", 0), (SIZE{0, 0}));
}

TEST_F(RenderTest, TheRoundRegionLeavesTheCornersUnpainted) {
    TestWindow window(kPanelLayout);
    ASSERT_TRUE(window.Open(200, 150));
    window.SetWindowRoundRgn(201, 151, 20, 20);
    CPaintManagerUI& pm = window.GetPaintManager();
    ASSERT_TRUE(pm.RenderToPng((dir_ / "round.png").string()));
    EXPECT_EQ(PixelAt(pm.GetPaintSurface(), 0, 0) >> 24, 0u);
    EXPECT_EQ(PixelAt(pm.GetPaintSurface(), 199, 149) >> 24, 0u);
    EXPECT_EQ(PixelAt(pm.GetPaintSurface(), 100, 75) >> 24, 0xFFu);
    EXPECT_EQ(PixelAt(pm.GetPaintSurface(), 10, 1) >> 24, 0xFFu) << "only the corner is cut";
    window.DestroyWindow();
}

TEST_F(RenderTest, TheWindowRendersToAPngWithoutADisplay) {
    TestWindow window(kPanelLayout);
    ASSERT_TRUE(window.Open(200, 150));
    auto png = dir_ / "headless.png";
    ASSERT_TRUE(window.GetPaintManager().RenderToPng(png.string()));
    cairo_surface_t* read = cairo_image_surface_create_from_png(png.c_str());
    EXPECT_EQ(cairo_image_surface_get_width(read), 200);
    EXPECT_EQ(cairo_image_surface_get_height(read), 150);
    EXPECT_EQ(PixelAt(read, 5, 5) & 0xFFFFFF, 0x204060u);
    cairo_surface_destroy(read);
    window.DestroyWindow();
}

namespace {

// The mean difference per channel between two surfaces of one size.
double MeanDifference(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int w = cairo_image_surface_get_width(a);
    const int h = cairo_image_surface_get_height(a);
    const int stride = cairo_image_surface_get_stride(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    double sum = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w * 4; ++x) {
            sum += std::abs(pa[y * stride + x] - pb[y * stride + x]);
        }
    }
    return sum / (w * h * 4.0);
}

}  // namespace

// At 150 % a 1x picture is filtered as a smooth scaling of it would be, not by repeating
// pixels; a nine-part picture of one colour keeps that colour across the boundaries of its
// parts, which fall inside display pixels at this scale.
TEST_F(RenderTest, AtAFractionalScalePicturesAreSmoothAndNinePartsHaveNoSeams) {
    cairo_surface_t* solid = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 48, 40);
    cairo_t* paint = cairo_create(solid);
    cairo_set_source_rgb(paint, 0x5B / 255.0, 0x4B / 255.0, 0xE6 / 255.0);
    cairo_paint(paint);
    cairo_destroy(paint);
    cairo_surface_write_to_png(solid, (dir_ / "solid.png").c_str());
    cairo_surface_destroy(solid);
    SetUiScale(1.5);
    const auto canvas = [] {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 120);
        cairo_t* dc = cairo_create(surface);
        cairo_scale(dc, 1.5, 1.5);
        return std::make_pair(surface, dc);
    };

    auto [drawn, dc] = canvas();
    CRenderEngine::DrawImage(dc, ParseImageDesc(L"file='pattern.png'"), {0, 0, 80, 50});
    auto [reference, refDc] = canvas();
    cairo_surface_t* picture = cairo_image_surface_create_from_png((dir_ / "pattern.png").c_str());
    cairo_rectangle(refDc, 0, 0, 80, 50);
    cairo_clip(refDc);
    cairo_set_source_surface(refDc, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(refDc), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(refDc), CAIRO_EXTEND_PAD);
    cairo_paint(refDc);
    EXPECT_LT(MeanDifference(drawn, reference), 1.0) << "as the smoothly scaled picture";

    auto [nine, nineDc] = canvas();
    CRenderEngine::DrawImage(nineDc, ParseImageDesc(L"file='solid.png' corner='8,8,8,8'"),
                             {3, 3, 103, 33});
    int off = 0;
    // Inside the picture's display pixels (4.5 to 154.5, 4.5 to 49.5), away from its edges.
    for (int y = 6; y < 48; ++y) {
        for (int x = 6; x < 153; ++x) {
            off += PixelAt(nine, x, y) != 0xFF5B4BE6u ? 1 : 0;
        }
    }
    EXPECT_EQ(off, 0) << "pixels of another colour inside: a seam between parts";
    SetUiScale(1.0);
    for (cairo_t* c : {dc, refDc, nineDc}) {
        cairo_destroy(c);
    }
    for (cairo_surface_t* s : {drawn, reference, nine, picture}) {
        cairo_surface_destroy(s);
    }
}
