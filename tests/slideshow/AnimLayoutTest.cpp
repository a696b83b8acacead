// The slideshow control: the random effect draw, and one transition in a headless window of
// the download layout (what the window shows before, during and after it).

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "SlideWindow.h"
#include "toolkit/base/UiScale.h"
#include "toolkit/system/MessageQueue.h"

using namespace DuiLib;
using slide_test::ObservedAnimLayout;
using slide_test::ShownImageHash;
using slide_test::SlideWindow;

namespace {

struct DrawCase {
    const char* name;
    std::vector<int> randomValues;
    unsigned expected;
};

class EffectDraw : public testing::TestWithParam<DrawCase> {};

TEST_P(EffectDraw, DrawsTwoToSeventyNineAndDrawsAgainForTheLeftOutEffects) {
    const DrawCase& c = GetParam();
    std::size_t next = 0;
    const unsigned id = DrawSlideEffectId([&] { return c.randomValues.at(next++); });
    EXPECT_EQ(id, c.expected);
    EXPECT_EQ(next, c.randomValues.size()) << "every value drawn, no more";
}

INSTANTIATE_TEST_SUITE_P(
    Values, EffectDraw,
    testing::Values(DrawCase{"lowest", {0}, 2}, DrawCase{"highest", {77}, 79},
                    DrawCase{"wraps", {78}, 2}, DrawCase{"largeValue", {78 * 1000 + 5}, 7},
                    DrawCase{"fadeAgain", {23, 24}, 26},
                    DrawCase{"seventySevenAndSeventyEightAgain", {75, 76, 75, 40}, 42}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EffectDraw, NeverGivesALeftOutOrUnknownEffectFromTheProcessGenerator) {
    std::srand(7);
    for (int i = 0; i < 20000; ++i) {
        const unsigned id = DrawSlideEffectId([] { return std::rand(); });
        ASSERT_GE(id, 2u);
        ASSERT_LE(id, 79u);
        ASSERT_NE(id, 25u);
        ASSERT_NE(id, 77u);
        ASSERT_NE(id, 78u);
    }
}

class AnimLayoutWindow : public testing::Test {
protected:
    void SetUp() override {
        slide_test::UseSkinFolder();
        ASSERT_TRUE(window_.OpenAndPaint());
        slides_ = window_.Slides();
        ASSERT_NE(slides_, nullptr);
    }
    CPaintManagerUI& Manager() { return window_.GetPaintManager(); }

    SlideWindow window_;
    ObservedAnimLayout* slides_ = nullptr;
};

TEST_F(AnimLayoutWindow, AnswersToItsNamesAndKeepsTheVerticalLayouts) {
    EXPECT_EQ(slides_->GetClass(), L"AnimLayoutUI");
    EXPECT_EQ(slides_->GetInterface(L"AnimLayout"), slides_);
    EXPECT_EQ(slides_->GetInterface(L"VerticalLayout"), slides_);
    EXPECT_EQ(slides_->GetInterface(L"Progress"), nullptr);
}

TEST_F(AnimLayoutWindow, ATransitionRepaintsTheWindowEveryPassWithFramesBetweenBothSlides) {
    const std::uint64_t before = ShownImageHash(Manager());
    slides_->SetBkImage(L"file='Download_Pic2.png'");
    std::vector<std::uint64_t> shown;
    slides_->onFrame = [&] {
        EXPECT_TRUE(slides_->IsAnimating());
        shown.push_back(ShownImageHash(Manager()));
    };

    ASSERT_TRUE(slides_->StartTransition());

    EXPECT_FALSE(slides_->IsAnimating());
    Manager().UpdateNow();
    const std::uint64_t after = ShownImageHash(Manager());
    ASSERT_NE(before, after) << "the new picture is shown";
    // The push has ten frames 50 ms apart: the engine passes about every millisecond and the
    // window is painted on each pass, so there are many more paints than frames.
    EXPECT_GE(slides_->frames, 20);
    EXPECT_EQ(static_cast<int>(shown.size()), slides_->frames);
    EXPECT_EQ(shown.back(), after) << "the last frame is the finished slide";
    std::set<std::uint64_t> between;
    for (std::uint64_t hash : shown) {
        if (hash != before && hash != after) {
            between.insert(hash);
        }
    }
    EXPECT_GE(between.size(), 5u) << "the frames between the slides move";
}

namespace {

// The share of the control's pixels that are light (the window's pale background behind the
// control shows as light; the slides are dark but for a few sparkles).
double LightShare(CPaintManagerUI& manager, const RECT& rc) {
    cairo_surface_t* surface = manager.GetPaintSurface();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int light = 0;
    int all = 0;
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            const unsigned char* px = data + y * stride + x * 4;
            light += px[0] > 0xD0 && px[1] > 0xD0 && px[2] > 0xD0 ? 1 : 0;
            ++all;
        }
    }
    return all ? static_cast<double>(light) / all : 0;
}

}  // namespace

// A push moves the new slide in from one side: what it has not covered yet shows the slide
// before, or the control's own dark colour for the first, never the window behind.
TEST_F(AnimLayoutWindow, ATransitionStartsFromTheSlideBeforeNeverFromTheWindowBehind) {
    const RECT area = slides_->GetPos();
    for (const wchar_t* picture : {L"file='Download_Pic2.png'", L"file='Download_Pic3.png'"}) {
        slides_->SetBkImage(picture);
        double lightest = 0;
        slides_->onFrame = [&] { lightest = std::max(lightest, LightShare(Manager(), area)); };
        ASSERT_TRUE(slides_->StartTransition());
        EXPECT_LT(lightest, 0.05) << Narrow(picture);
    }
}

TEST_F(AnimLayoutWindow, AfterTheTransitionTheControlPaintsItselfAgain) {
    slides_->SetBkImage(L"file='Download_Pic3.png'");
    ASSERT_TRUE(slides_->StartTransition());
    Manager().UpdateNow();
    const std::uint64_t afterTransition = ShownImageHash(Manager());
    // Something the control paints itself shows at once: it no longer paints the buffer.
    slides_->SetBkImage(L"file='Download_Pic4.png'");
    Manager().UpdateNow();
    EXPECT_NE(ShownImageHash(Manager()), afterTransition);
}

TEST_F(AnimLayoutWindow, AStartDuringATransitionIsRefusedAndLeavesItRunning) {
    slides_->SetBkImage(L"file='Download_Pic2.png'");
    std::vector<bool> nestedResults;
    slides_->onFrame = [&] {
        if (nestedResults.size() < 3) {
            nestedResults.push_back(slides_->StartTransition());
        }
        EXPECT_TRUE(slides_->IsAnimating());
    };
    ASSERT_TRUE(slides_->StartTransition());
    EXPECT_EQ(nestedResults, (std::vector<bool>{false, false, false}));
    EXPECT_GE(slides_->frames, 10) << "the running transition went on to its end";
    EXPECT_FALSE(slides_->IsAnimating());
}

TEST_F(AnimLayoutWindow, AnEffectTheEngineRefusesStartsNothing) {
    slides_->effectId = 86;
    EXPECT_FALSE(slides_->StartTransition());
    EXPECT_EQ(slides_->frames, 0);
    EXPECT_FALSE(slides_->IsAnimating());
    slides_->effectId = 39;
    EXPECT_TRUE(slides_->StartTransition()) << "nothing was left held";
}

TEST_F(AnimLayoutWindow, AControlWithoutAreaIsNotCaptured) {
    for (RECT empty : {RECT{0, 0, 0, 328}, RECT{0, 0, 650, 0}}) {
        slides_->SetPos(empty);
        Manager().LayoutIfNeeded();
        EXPECT_FALSE(slides_->StartTransition());
        EXPECT_EQ(slides_->frames, 0);
        EXPECT_FALSE(slides_->IsAnimating());
    }
}

}  // namespace

// On a HiDPI display the transition works on the display's pixels: its last frame is exactly
// what the control paints itself afterwards, not a 1x capture scaled up.
TEST(AnimLayoutAtScale, ATransitionEndsOnTheControlsOwnDisplayPixels) {
    slide_test::UseSkinFolder();
    ASSERT_TRUE(detail::EnsureVideo()) << "the display is up (it reads its own scale)";
    // At 2 the skin's 2x pictures are drawn pixel for pixel, so the frames can be compared
    // exactly.
    for (double scale : {2.0}) {
        SetUiScale(scale);
        {
            SlideWindow window;
            ASSERT_TRUE(window.OpenAndPaint());
            ObservedAnimLayout* slides = window.Slides();
            slides->SetBkImage(L"file='Download_Pic2.png'");
            std::uint64_t lastFrame = 0;
            slides->onFrame = [&] {
                lastFrame = ShownImageHash(window.GetPaintManager());
                // A frame in the middle, for a person to look at (beside the test's build).
                if (slides->frames == 30) {
                    window.GetPaintManager().RenderToPng("slideshow-2x-transition.png");
                }
            };
            ASSERT_TRUE(slides->StartTransition());
            window.GetPaintManager().UpdateNow();
            EXPECT_EQ(lastFrame, ShownImageHash(window.GetPaintManager())) << "scale " << scale;
            window.GetPaintManager().RenderToPng("slideshow-2x.png");
            window.DestroyWindow();
        }
        SetUiScale(1.0);
    }
}
