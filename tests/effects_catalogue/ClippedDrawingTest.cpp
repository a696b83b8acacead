// The effects that draw the final image through clip paths (clock wipe, pinwheel, page
// peel): what each frame uncovers, checked at points well inside or outside the shapes.

#include <gtest/gtest.h>

#include <cmath>

#include "TransitionRunner.h"

namespace {

constexpr int W = 400;
constexpr int H = 300;

struct Probe {
    double degrees;  // clockwise from 12 o'clock, about the image centre
    double radius;
};

std::size_t IndexAt(const Probe& probe) {
    const double a = probe.degrees * M_PI / 180.0;
    const int x = int(std::lround(W / 2.0 + probe.radius * std::sin(a)));
    const int y = int(std::lround(H / 2.0 - probe.radius * std::cos(a)));
    return std::size_t(y) * W + x;
}

struct WedgeCase {
    unsigned id;
    bool showing;
    int frame;
    std::vector<double> shown;   // directions that show the image
    std::vector<double> hidden;  // directions that are transparent
};

TEST(ClippedDrawing, WedgesUncoverTheImageWhereTheHandHasSwept) {
    const WedgeCase cases[] = {
        // Clock wipe: 30° a frame from 12 o'clock, clockwise.
        {74, true, 1, {15}, {45, 90, 180, 345}},
        {74, true, 3, {5, 45, 85}, {95, 180, 270, 355}},
        {74, true, 10, {10, 150, 290}, {310, 350}},
        {74, false, 3, {95, 180, 355}, {5, 45, 85}},
        // Pinwheel: blade j spans j × 90° to (j + 1) × 90° less 45 − 9k.
        {75,
         true,
         1,
         {10, 50, 100, 140, 190, 230, 280, 320},
         {60, 85, 150, 175, 240, 265, 330, 355}},
        {75, true, 4, {5, 75, 95, 165, 185, 255, 275, 345}, {87, 177, 267, 357}},
        {75, false, 2, {5, 70, 95, 160}, {80, 85, 170, 175}},
    };
    const Picture picture = TestPicture(W, H);
    for (const WedgeCase& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + (c.showing ? " show" : " hide") + " frame " +
                     std::to_string(c.frame));
        const TransitionRun run = RunTransition(c.id, W, H, picture, c.showing, true);
        ASSERT_GE(int(run.all.size()), c.frame);
        const Picture& frame = run.all[c.frame - 1];
        for (double degrees : c.shown) {
            for (double radius : {30.0, 100.0}) {
                const std::size_t i = IndexAt({degrees, radius});
                EXPECT_EQ(frame[i], picture[i]) << degrees << "° at " << radius;
            }
        }
        for (double degrees : c.hidden) {
            for (double radius : {30.0, 100.0}) {
                const std::size_t i = IndexAt({degrees, radius});
                EXPECT_EQ(frame[i], 0u) << degrees << "° at " << radius;
            }
        }
    }
}

TEST(ClippedDrawing, ClockWipeUncoversAGrowingShare) {
    const Picture picture = TestPicture(W, H);
    const TransitionRun run = RunTransition(74, W, H, picture, true, true);
    ASSERT_EQ(run.frames, 11);
    std::size_t before = 0;
    for (const Picture& frame : run.all) {
        std::size_t shown = 0;
        for (std::uint32_t p : frame)
            shown += p != 0;
        EXPECT_GT(shown, before);
        before = shown;
    }
    EXPECT_EQ(before, picture.size());
}

TEST(ClippedDrawing, PagePeelLiftsTheCornerAndFoldsItBackMirrored) {
    const Picture picture = TestPicture(W, H);
    const TransitionRun run = RunTransition(76, W, H, picture, true, true);
    ASSERT_EQ(run.frames, 8);
    const Picture& first = run.all[0];
    // The top-left corner lies on the page, the bottom-right corner is lifted off.
    EXPECT_EQ(first[std::size_t(5) * W + 5], picture[std::size_t(5) * W + 5]);
    EXPECT_EQ(first[std::size_t(H - 3) * W + (W - 3)], 0u);
    // The fold covers part of the page with something other than the page itself.
    int folded = 0;
    for (std::size_t i = 0; i < picture.size(); ++i)
        folded += first[i] != 0 && first[i] != picture[i];
    EXPECT_GT(folded, W * H / 50);
    // Each frame lifts less of the page off.
    std::size_t transparentBefore = picture.size();
    for (const Picture& frame : run.all) {
        std::size_t transparent = 0;
        for (std::uint32_t p : frame)
            transparent += p == 0;
        EXPECT_LT(transparent, transparentBefore);
        transparentBefore = transparent;
    }
    EXPECT_EQ(run.last, picture);
}

TEST(ClippedDrawing, PagePeelTakesTwelveFramesOnATallImage) {
    const Picture picture = TestPicture(100, 151);
    const TransitionRun run = RunTransition(76, 100, 151, picture, true);
    EXPECT_EQ(run.frames, 12);
    EXPECT_EQ(run.last, picture);
    const TransitionRun square = RunTransition(76, 100, 150, TestPicture(100, 150), true);
    EXPECT_EQ(square.frames, 8);
}

}  // namespace
