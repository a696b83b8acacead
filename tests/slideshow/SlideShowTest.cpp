// The download window's slide cycle: texts, their place and their translation, the pictures,
// and what happens when the window lacks one of the controls it uses.

#include <cairo.h>
#include <gtest/gtest.h>

#include "SlideWindow.h"
#include "app/LanguageManager.h"
#include "app/TextConversion.h"
#include "ui/SlideShow.h"

using namespace DuiLib;
using slide_test::SlideWindow;

namespace {

constexpr const wchar_t* kLineNames[] = {L"Download_PageAnima_Title", L"Download_PageAnima_TextOne",
                                         L"Download_PageAnima_TextTow"};

// The download layout's slide texts without the window around them; `withTitle` and
// `withSlides` leave out the title line or the slideshow control (the texts then sit in a
// plain layout), `withBackground` the background layout.
std::wstring SlideLayout(bool withBackground, bool withSlides, bool withTitle) {
    std::wstring lines;
    if (withTitle) {
        lines += LR"(<Label name="Download_PageAnima_Title" float="true" pos="38,58,378,90"/>)";
    }
    lines +=
        LR"(<Label name="Download_PageAnima_TextOne" float="true" pos="38,90,378,116"/>
                 <Label name="Download_PageAnima_TextTow" float="true" pos="38,116,378,142"/>)";
    const std::wstring holder = withSlides ? L"AnimLayout" : L"VerticalLayout";
    return LR"(<Window size="650,520"><VerticalLayout )" +
           std::wstring(withBackground ? LR"(name="VerticalLayout_background")" : L"") +
           LR"(><Control height="40"/><)" + holder + (withSlides ? LR"( name="AnimLayout")" : L"") +
           LR"( height="328">)" + lines + L"</" + holder + L"></VerticalLayout></Window>";
}

std::uint32_t ShownPixel(CPaintManagerUI& manager, int x, int y) {
    cairo_surface_t* surface = manager.GetPaintSurface();
    cairo_surface_flush(surface);
    const auto* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

std::uint32_t PicturePixel(const std::wstring& skin, int picture, int x, int y) {
    const std::string path = ToUtf8(skin) + "Download_Pic" + std::to_string(picture) + ".png";
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << path;
    const auto* row =
        cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x] | 0xFF000000u;
    cairo_surface_destroy(image);
    return pixel;
}

class SlideCycle : public testing::Test {
protected:
    void SetUp() override { skin_ = slide_test::UseSkinFolder(); }
    void TearDown() override { std::locale::global(std::locale::classic()); }

    std::wstring skin_;
};

TEST_F(SlideCycle, RunsOneToFourAndBackToOneWithTranslatedTextsAndTheirPictures) {
    GetLanguageManager().LoadLanguageList(skin_.substr(0, skin_.size() - 11));
    GetLanguageManager().SetLanguage("ja", skin_ + L"lang");
    SlideWindow window;
    ASSERT_TRUE(window.OpenAndPaint());
    CPaintManagerUI& manager = window.GetPaintManager();
    SlideShow slides;

    const int expectedSlides[] = {1, 2, 3, 4, 1};
    for (int expected : expectedSlides) {
        const int framesBefore = window.Slides()->frames;
        slides.ShowNext(manager);
        manager.UpdateNow();
        SCOPED_TRACE(expected);
        ASSERT_EQ(slides.SlideNumber(), expected);
        const Slide& slide = kSlides[expected - 1];
        EXPECT_EQ(slide.pictureNumber, expected);
        EXPECT_GT(window.Slides()->frames, framesBefore) << "the change was animated";
        EXPECT_EQ(window.Slides()->GetBkImage(), SlidePicture(expected));
        // A spot right of the texts shows the slide's own picture (the control starts 40
        // pixels below the window's top).
        EXPECT_EQ(ShownPixel(manager, 600, 300), PicturePixel(skin_, expected, 600, 260));

        const wchar_t* keys[] = {slide.title, slide.lineOne, slide.lineTwo};
        int top = 98;
        for (int line = 0; line < 3; ++line) {
            CControlUI* control = manager.FindControl(kLineNames[line]);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->GetText(), Translate(keys[line])) << ToUtf8(kLineNames[line]);
            EXPECT_NE(control->GetText(), keys[line]) << "the catalog knows the exact key";
            EXPECT_EQ(control->GetPos().left, 38);
            EXPECT_EQ(control->GetPos().top, top);
            top = control->GetPos().bottom;
        }
    }
    EXPECT_STREQ(kSlides[3].title, kSlides[1].title);
    EXPECT_STREQ(kSlides[3].lineOne, kSlides[1].lineOne);
    EXPECT_STREQ(kSlides[3].lineTwo, kSlides[1].lineTwo);
}

TEST_F(SlideCycle, TheLinesKeepTheirLayoutSizesAndStackFromTheLeftEdge) {
    SlideWindow window;
    ASSERT_TRUE(window.OpenAndPaint());
    CPaintManagerUI& manager = window.GetPaintManager();
    std::vector<SIZE> sizes;
    for (const wchar_t* name : kLineNames) {
        sizes.push_back({manager.FindControl(name)->GetPos().Width(),
                         manager.FindControl(name)->GetPos().Height()});
    }
    SetSlideTexts(manager, L"a", L"b", L"c");
    manager.UpdateNow();
    int top = 98;
    for (int line = 0; line < 3; ++line) {
        const RECT pos = manager.FindControl(kLineNames[line])->GetPos();
        EXPECT_EQ(pos, (RECT{38, top, 38 + sizes[line].cx, top + sizes[line].cy}));
        top = pos.bottom;
    }
}

TEST_F(SlideCycle, WithoutTheBackgroundNothingChangesAndTheDueSlideComesNext) {
    SlideShow slides;
    {
        SlideWindow window(SlideLayout(false, true, true));
        ASSERT_TRUE(window.OpenAndPaint());
        slides.ShowNext(window.GetPaintManager());
        EXPECT_EQ(slides.SlideNumber(), 0);
        EXPECT_EQ(window.Slides()->frames, 0);
        EXPECT_EQ(window.Find(L"Download_PageAnima_Title")->GetText(), L"");
    }
    SlideWindow window(SlideLayout(true, true, true));
    ASSERT_TRUE(window.OpenAndPaint());
    slides.ShowNext(window.GetPaintManager());
    EXPECT_EQ(slides.SlideNumber(), 1);
    EXPECT_EQ(window.Find(L"Download_PageAnima_Title")->GetText(), kSlides[0].title);
}

TEST_F(SlideCycle, WithoutTheSlideshowControlOnlyTheTextsChange) {
    SlideWindow window(SlideLayout(true, false, true));
    ASSERT_TRUE(window.OpenAndPaint());
    ASSERT_EQ(window.Slides(), nullptr);
    SlideShow slides;
    slides.ShowNext(window.GetPaintManager());
    slides.ShowNext(window.GetPaintManager());
    EXPECT_EQ(slides.SlideNumber(), 2);
    EXPECT_EQ(window.Find(L"Download_PageAnima_TextOne")->GetText(), kSlides[1].lineOne);
}

TEST_F(SlideCycle, WithoutTheTitleLineOneTakesTheTopPlace) {
    SlideWindow window(SlideLayout(true, true, false));
    ASSERT_TRUE(window.OpenAndPaint());
    SlideShow slides;
    slides.ShowNext(window.GetPaintManager());
    CControlUI* lineOne = window.Find(L"Download_PageAnima_TextOne");
    EXPECT_EQ(lineOne->GetPos().top, 98);
    EXPECT_EQ(window.Find(L"Download_PageAnima_TextTow")->GetPos().top, lineOne->GetPos().bottom);
    EXPECT_EQ(lineOne->GetText(), kSlides[0].lineOne);
}

}  // namespace
