// Reading pictures: an opaque PNG in the one format every picture has, the files a layout
// names, pictures read ahead on another thread, and the large surfaces windows draw on.

#include <cairo.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "toolkit/base/Utf.h"
#include "toolkit/builder/LayoutResources.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/render/LargeSurface.h"
#include "toolkit/render/PicturePrefetch.h"
#include "toolkit/render/RenderEngine.h"
#include "toolkit/render/SkinDesc.h"

using namespace DuiLib;
namespace ts = testing_support;

namespace {

std::uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    auto* data = cairo_image_surface_get_data(surface);
    return reinterpret_cast<std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
}

void WritePng(const std::filesystem::path& path, cairo_format_t format, int w, int h) {
    cairo_surface_t* surface = cairo_image_surface_create(format, w, h);
    auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            // Translucent pixels in the ARGB picture, every colour different.
            const std::uint32_t alpha = format == CAIRO_FORMAT_ARGB32 ? 0x80u : 0xFFu;
            row[x] = alpha << 24 | static_cast<std::uint32_t>((x * 3) % 128 << 16 |
                                                              (y * 5) % 128 << 8 | (x + y) % 128);
        }
    }
    cairo_surface_mark_dirty(surface);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

class PictureReadTest : public ::testing::Test {
protected:
    void SetUp() override { CPaintManagerUI::SetResourcePath(Widen(dir_.Path().string())); }
    void TearDown() override { CPaintManagerUI::SetResourcePath(L""); }

    void WriteText(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
    }

    ts::TempDir dir_;
};

// Opaque pictures are read in place instead of through a second copy: the pixels must be
// those the copy gave, alpha included, and survive the picture's release.
TEST_F(PictureReadTest, PicturesReadAsPremultipliedArgbWithTheColoursOfTheFile) {
    for (const cairo_format_t format : {CAIRO_FORMAT_RGB24, CAIRO_FORMAT_ARGB32}) {
        SCOPED_TRACE(format == CAIRO_FORMAT_RGB24 ? "opaque" : "translucent");
        const std::string name = format == CAIRO_FORMAT_RGB24 ? "opaque.png" : "translucent.png";
        WritePng(dir_ / name, format, 37, 23);
        PicturePtr picture = LoadPicture(Widen(name));
        ASSERT_TRUE(picture);
        cairo_surface_t* surface = picture->Surface();
        ASSERT_EQ(cairo_image_surface_get_format(surface), CAIRO_FORMAT_ARGB32);
        ASSERT_EQ(cairo_image_surface_get_width(surface), 37);
        ASSERT_EQ(cairo_image_surface_get_height(surface), 23);

        // What painting Cairo's own reading onto an ARGB32 surface gives.
        cairo_surface_t* read = cairo_image_surface_create_from_png((dir_ / name).c_str());
        cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 37, 23);
        cairo_t* cr = cairo_create(expected);
        cairo_set_source_surface(cr, read, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(read);
        for (int y = 0; y < 23; ++y) {
            for (int x = 0; x < 37; ++x) {
                ASSERT_EQ(PixelAt(surface, x, y), PixelAt(expected, x, y)) << x << "," << y;
            }
        }
        cairo_surface_destroy(expected);
    }
}

TEST_F(PictureReadTest, ALayoutNamesEachOfItsPicturesOnceInTheirOrder) {
    WriteText("layout.xml", R"(<Window size="100,100">
  <VerticalLayout bkimage="back.png">
    <Button normalimage="file='button.png' source='0,0,10,10'" hotimage="file='button.png' source='10,0,20,10'"
            pushedImage="res='pushed.png'" text="file='not-a-picture.png'" />
    <Label bkimage="  spaced.png  " foreimage="" />
    <Option selectedimage="file='back.png' corner='1,1,1,1'" />
  </VerticalLayout>
</Window>)");
    EXPECT_EQ(PicturesOfLayout(L"layout.xml"),
              (std::vector<std::wstring>{L"back.png", L"button.png", L"pushed.png", L"spaced.png"}));
    WriteText("broken.xml", "<Window><VerticalLayout bkimage='a.png'>");
    EXPECT_TRUE(PicturesOfLayout(L"broken.xml").empty());
    EXPECT_TRUE(PicturesOfLayout(L"missing.xml").empty());
}

// A kind of control's defaults draw its pictures: they are read ahead where the first control
// of that kind appears, unless it names its own for that attribute; a kind that does not
// appear, and attributes that are no pictures, add nothing.
TEST_F(PictureReadTest, DefaultPicturesCountWhereAControlOfTheirKindDrawsThem) {
    WriteText("layout.xml", R"(<Window size="100,100">
  <Default name="CheckBox" value="normalimage=&quot;file='check.png' dest='0,0,16,16'&quot; selectedimage=&quot;check_on.png&quot; textcolor=&quot;#FF000000&quot;"/>
  <Default name="Option" value="normalimage=&quot;option.png&quot;"/>
  <Default name="Button" value="hotimage=&quot;file='hot.png'&quot; NormalImage=&quot;plain.png&quot;"/>
  <VerticalLayout bkimage="back.png">
    <Button normalimage="own.png" />
    <CheckBox />
    <CheckBox selectedimage="check_on.png" />
  </VerticalLayout>
</Window>)");
    EXPECT_EQ(PicturesOfLayout(L"layout.xml"),
              (std::vector<std::wstring>{L"back.png", L"hot.png", L"own.png", L"check.png",
                                         L"check_on.png"}));
}

// The window thread must find the very picture read ahead, not read it a second time; a
// file that cannot be read is skipped.
TEST_F(PictureReadTest, PicturesReadAheadAreTheOnesTheWindowGets) {
    WritePng(dir_ / "first.png", CAIRO_FORMAT_RGB24, 8, 8);
    WritePng(dir_ / "second.png", CAIRO_FORMAT_ARGB32, 8, 8);
    PicturePrefetch prefetch({L"first.png", L"missing.png", L"second.png"});
    prefetch.Wait();
    // Held by the prefetch only: the cache would have lost them if it let go.
    const cairo_surface_t* first = LoadPicture(L"first.png")->Surface();
    EXPECT_EQ(LoadPicture(L"first.png")->Surface(), first);
    EXPECT_TRUE(LoadPicture(L"second.png"));
}

// Destroyed while it reads (a window closed at once): it stops between pictures and its
// thread is gone before its members are.
TEST_F(PictureReadTest, APrefetchDestroyedWhileReadingStopsAndJoins) {
    for (int i = 0; i < 20; ++i) {
        WritePng(dir_ / ("p" + std::to_string(i) + ".png"), CAIRO_FORMAT_RGB24, 64, 64);
    }
    std::vector<std::wstring> files;
    for (int i = 0; i < 20; ++i) {
        files.push_back(L"p" + std::to_wstring(i) + L".png");
    }
    { PicturePrefetch prefetch(files); }
    EXPECT_TRUE(LoadPicture(L"p0.png"));
}

// A window laid out while its pictures are read takes each at once, as a promise, and waits
// only where it draws one. The picture here is a pipe, which the test fills only once the
// layout has its description: a layout that waited for the reading would hold the test until
// the pipe is filled anyway, after the bound, and fail.
TEST_F(PictureReadTest, ALayoutTakesAPictureStillBeingReadAndWaitsWhereItIsDrawn) {
    const std::filesystem::path pipe = dir_ / "slow.png";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    WritePng(dir_ / "source.png", CAIRO_FORMAT_RGB24, 8, 6);
    std::mutex lock;
    std::condition_variable changed;
    bool laidOut = false;
    bool filledAfterLayout = false;
    std::thread filler([&] {
        {
            std::unique_lock guard(lock);
            filledAfterLayout =
                changed.wait_for(guard, std::chrono::seconds(20), [&] { return laidOut; });
        }
        std::ofstream(pipe, std::ios::binary)
            << std::ifstream(dir_ / "source.png", std::ios::binary).rdbuf();
    });
    PicturePrefetch prefetch({L"slow.png"});
    const ImageDesc image = ParseImageDesc(L"file='slow.png' source='0,0,4,4'");
    {
        std::lock_guard guard(lock);
        laidOut = true;
    }
    changed.notify_all();
    ASSERT_TRUE(image.picture);
    EXPECT_EQ(image.picture->Width(), 8);
    EXPECT_EQ(image.picture->Height(), 6);
    filler.join();
    EXPECT_TRUE(filledAfterLayout) << "the layout waited for the picture to be read";
    // Read once: the window and any later asker get the picture the reading made.
    EXPECT_EQ(LoadPicture(L"slow.png"), image.picture);
}

// A promised file that cannot be read is kept empty: drawn, it draws nothing, and LoadPicture
// still finds no picture in it.
TEST_F(PictureReadTest, APromisedPictureThatCannotBeReadDrawsNothing) {
    WriteText("broken.png", "not a picture");
    PicturePrefetch prefetch({L"broken.png"});
    const ImageDesc image = ParseImageDesc(L"broken.png");
    ASSERT_TRUE(image.picture);
    EXPECT_EQ(image.picture->Surface(), nullptr);
    EXPECT_EQ(image.picture->Width(), 0);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* dc = cairo_create(target);
    CRenderEngine::DrawImage(dc, image, {0, 0, 4, 4});
    cairo_destroy(dc);
    EXPECT_EQ(PixelAt(target, 1, 1), 0u);
    cairo_surface_destroy(target);
    EXPECT_EQ(LoadPicture(L"broken.png"), nullptr);
}

// Stopped at once (a window closed as it opened): a picture a window took is still read, for
// the window waits for it; the others are left, to be read when somebody asks.
TEST_F(PictureReadTest, AStoppedPrefetchStillReadsThePicturesAWindowTook) {
    std::vector<std::wstring> files;
    for (int i = 0; i < 20; ++i) {
        WritePng(dir_ / ("q" + std::to_string(i) + ".png"), CAIRO_FORMAT_RGB24, 32 + i, 8);
        files.push_back(L"q" + std::to_wstring(i) + L".png");
    }
    PicturePtr taken;
    {
        PicturePrefetch prefetch(files);
        taken = ParseImageDesc(L"q19.png").picture;
    }
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->Width(), 51);
    const PicturePtr later = LoadPicture(L"q10.png");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->Width(), 42);
}

// Small and window-sized surfaces alike start cleared, with Cairo's stride, and can be drawn
// on and released (the large ones' memory goes with the surface).
TEST(LargeSurfaceTest, SurfacesStartClearedWithCairosStride) {
    for (const auto& [w, h] : {std::pair{3, 2}, std::pair{650, 520}, std::pair{1300, 1040}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        cairo_surface_t* surface = CreateArgbSurface(w, h);
        ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_stride(surface),
                  cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w));
        EXPECT_EQ(PixelAt(surface, 0, 0), 0u);
        EXPECT_EQ(PixelAt(surface, w - 1, h - 1), 0u);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        EXPECT_EQ(PixelAt(surface, w - 1, h - 1), 0xFFFF0000u);
        cairo_surface_destroy(surface);
    }
}

}  // namespace
