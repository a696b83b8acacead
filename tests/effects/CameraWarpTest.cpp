#include <gtest/gtest.h>

#include <cmath>

#include "EffectTestImages.h"
#include "effects/raster/Camera.h"
#include "effects/raster/WarpQuad.h"

using namespace Raster;
using effects_test::Card;
using effects_test::PixelAt;

namespace {

constexpr float kPi = 3.1415927f;

void ExpectQuad(const Quad& q, const Quad& expected, const char* what) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q.p[i].x, expected.p[i].x) << what << " corner " << i;
        EXPECT_FLOAT_EQ(q.p[i].y, expected.p[i].y) << what << " corner " << i;
    }
}

TEST(Camera, StartsAsTheIdentityWithoutTranslation) {
    Camera camera;
    float x, y, z;
    camera.Transform(3, -4, 5, x, y, z);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -4);
    EXPECT_EQ(z, 5);
    camera.SetTranslation(10, 20, 30);
    camera.Transform(3, -4, 5, x, y, z);
    EXPECT_EQ(x, 13);
    EXPECT_EQ(y, 16);
    EXPECT_EQ(z, 35);
}

TEST(ProjectRect, TheStartingCameraReturnsTheRectanglesOwnCorners) {
    Camera camera;
    const RectF rect{10, 20, 110, 70};
    ExpectQuad(ProjectRect(camera, rect, {60, 45}), QuadOf(rect), "identity");
    ExpectQuad(ProjectRect(camera, rect, {0, 0}), QuadOf(rect), "identity, other centre");
}

TEST(ProjectRect, AHalfTurnMirrorsAndAQuarterTurnCollapses) {
    Camera camera;
    const RectF rect{0, 0, 200, 100};
    camera.RotateAboutY(kPi);
    const Quad mirrored = ProjectRect(camera, rect, {100, 50});
    EXPECT_FLOAT_EQ(mirrored.p[0].x, 200);  // top-left now at the right
    EXPECT_FLOAT_EQ(mirrored.p[1].x, 0);
    EXPECT_FLOAT_EQ(mirrored.p[0].y, 0);

    camera.Reset();
    camera.RotateAboutY(kPi / 2);
    const Quad edgeOn = ProjectRect(camera, rect, {100, 50});
    EXPECT_FLOAT_EQ(edgeOn.p[0].x, edgeOn.p[1].x);
    std::vector<std::uint8_t> dst(200 * 100 * 4, 0);
    const auto src = Card(200, 100);
    EXPECT_EQ(WarpQuad(PackedView(src.data(), 200, 100), edgeOn, {0, 0, 200, 100},
                       PackedView(dst.data(), 200, 100), 0, true),
              0);

    // Turned away from the viewer, the near edge grows and the far one shrinks.
    camera.Reset();
    camera.RotateAboutY(kPi / 6);
    const Quad turned = ProjectRect(camera, rect, {100, 50});
    const float leftHeight = turned.p[3].y - turned.p[0].y;
    const float rightHeight = turned.p[2].y - turned.p[1].y;
    EXPECT_NE(leftHeight, rightHeight);
    EXPECT_GT(std::max(leftHeight, rightHeight), 100);
    EXPECT_LT(std::min(leftHeight, rightHeight), 100);
}

TEST(CubeFace, TheUnturnedFrontAndAQuarterTurnedSideAreTheRectangle) {
    const RectF rect{0, 0, 400, 300};
    for (bool inside : {false, true}) {
        Camera camera;
        ExpectQuad(CubeFace(camera, rect, kCubeFront, 200, inside), QuadOf(rect),
                   inside ? "inside front" : "front");
        camera.RotateAboutY(-kPi / 2);
        ExpectQuad(CubeFace(camera, rect, kCubeRight, 200, inside), QuadOf(rect),
                   inside ? "inside right" : "right");
        camera.Reset();
        camera.RotateAboutX(-kPi / 2);
        ExpectQuad(CubeFace(camera, rect, kCubeBottom, 150, inside), QuadOf(rect),
                   inside ? "inside bottom" : "bottom");
    }
}

TEST(CubeFace, OutsideTheSharedEdgeIsNearestInsideItIsFarthest) {
    const RectF rect{0, 0, 400, 300};
    Camera camera;
    camera.RotateAboutY(-kPi / 6);
    for (bool inside : {false, true}) {
        const Quad front = CubeFace(camera, rect, kCubeFront, 200, inside);
        const Quad right = CubeFace(camera, rect, kCubeRight, 200, inside);
        // The front's right edge is the right face's left edge.
        EXPECT_FLOAT_EQ(front.p[1].x, right.p[0].x);
        const float shared = front.p[2].y - front.p[1].y;
        const float outer = right.p[2].y - right.p[1].y;
        if (inside) {
            EXPECT_LT(shared, outer);
        } else {
            EXPECT_GT(shared, outer);
        }
    }
}

TEST(PrismFace, TheNextFaceTakesTheFrontsPlaceAfterAThirdOfATurn) {
    const RectF rect{0, 0, 300, 200};
    Camera camera;
    ExpectQuad(PrismFace(camera, rect, kPrismFront, false), QuadOf(rect), "front");
    camera.RotateAboutY(-2 * kPi / 3);
    ExpectQuad(PrismFace(camera, rect, kPrismNext, false), QuadOf(rect), "next, vertical axis");
    camera.Reset();
    camera.RotateAboutY(2 * kPi / 3);
    ExpectQuad(PrismFace(camera, rect, kPrismPrevious, false), QuadOf(rect),
               "previous, vertical axis");
    camera.Reset();
    camera.RotateAboutX(-2 * kPi / 3);
    ExpectQuad(PrismFace(camera, rect, kPrismNext, true), QuadOf(rect), "next, horizontal axis");
}

struct WarpFixture : ::testing::Test {
    static constexpr int kW = 40;
    static constexpr int kH = 30;
    std::vector<std::uint8_t> src = Card(kW, kH);
    std::vector<std::uint8_t> dst = std::vector<std::uint8_t>(kW * kH * 4, 0);
    ConstPixelView Src() const { return PackedView(src.data(), kW, kH); }
    PixelView Dst() { return PackedView(dst.data(), kW, kH); }
};

TEST_F(WarpFixture, TheImagesOwnRectangleCopiesItExactly) {
    const Quad whole = QuadOf({0, 0, kW - 1, kH - 1});
    EXPECT_EQ(WarpQuad(Src(), whole, {0, 0, kW, kH}, Dst(), 0, false), 1);
    EXPECT_EQ(dst, src);
}

TEST_F(WarpFixture, AMirroredQuadFlipsTheImage) {
    const Quad mirrored{{{kW - 1, 0}, {0, 0}, {0, kH - 1}, {kW - 1, kH - 1}}};
    EXPECT_EQ(WarpQuad(Src(), mirrored, {0, 0, kW, kH}, Dst(), 0, false), 1);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(PixelAt(dst, kW, x, y), PixelAt(src, kW, kW - 1 - x, y)) << x << "," << y;
}

TEST_F(WarpFixture, SelfCrossingAndDentedQuadsAreRejectedEvenWithFill) {
    const Quad rejected[] = {
        {{{0, 0}, {kW - 1, kH - 1}, {kW - 1, 0}, {0, kH - 1}}},  // bow tie
        {{{0, 0}, {kW - 1, 0}, {5, 5}, {0, kH - 1}}},            // dented
        {{{0, 0}, {10, 10}, {20, 20}, {30, 30}}},                // no area
        {{{3, 3}, {3, 3}, {3, 3}, {3, 3}}},                      // a point
    };
    for (const Quad& q : rejected) {
        std::fill(dst.begin(), dst.end(), 0x33);
        EXPECT_EQ(WarpQuad(Src(), q, {0, 0, kW, kH}, Dst(), 0xFF0000FFu, true), 0);
        EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](std::uint8_t b) { return b == 0x33; }));
    }
}

TEST_F(WarpFixture, FillPaintsTheBoundsAndTheQuadGoesOverIt) {
    const Quad inner = QuadOf({10, 5, 29, 24});
    EXPECT_EQ(WarpQuad(Src(), inner, {0, 0, kW, kH}, Dst(), 0xFF0000FFu, true), 1);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool in = x >= 10 && x <= 29 && y >= 5 && y <= 24;
            ASSERT_EQ(PixelAt(dst, kW, x, y) == 0xFF0000FFu, !in) << x << "," << y;
        }
    // Corners land on corners.
    EXPECT_EQ(PixelAt(dst, kW, 10, 5), PixelAt(src, kW, 0, 0));
    EXPECT_EQ(PixelAt(dst, kW, 29, 5), PixelAt(src, kW, kW - 1, 0));
    EXPECT_EQ(PixelAt(dst, kW, 29, 24), PixelAt(src, kW, kW - 1, kH - 1));
    EXPECT_EQ(PixelAt(dst, kW, 10, 24), PixelAt(src, kW, 0, kH - 1));
}

TEST_F(WarpFixture, DrawsOnlyInsideTheBoundsAndThePartOfTheSource) {
    // Columns 20..39 of the source stretched over the whole destination, bounds the left half.
    EXPECT_EQ(WarpQuad(Src(), RectI{20, 0, kW, kH}, QuadOf({0, 0, kW - 1, kH - 1}),
                       {0, 0, kW / 2, kH}, Dst(), 0, false),
              1);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::uint32_t v = PixelAt(dst, kW, x, y);
            if (x >= kW / 2) {
                ASSERT_EQ(v, 0u) << x << "," << y;
            } else {
                ASSERT_EQ(v & 0xFF, 20u + static_cast<unsigned>(std::lrint(x * 19.0 / 39.0)))
                    << x << "," << y;
            }
        }
}

TEST_F(WarpFixture, PerspectiveQuadsFarOutsideTheImageStayInBounds) {
    const Quad quads[] = {
        {{{-500, -300}, {900, -200}, {700, 800}, {-400, 600}}},
        {{{-1e7f, -1e7f}, {1e7f, -1e7f}, {1e7f, 1e7f}, {-1e7f, 1e7f}}},
        {{{15, 10}, {25, 12}, {25, 18}, {15, 20}}},
        {{{39, 0}, {40, 0}, {40, 29}, {39, 29}}},
    };
    for (const Quad& q : quads)
        EXPECT_EQ(WarpQuad(Src(), q, {-10, -10, 100, 100}, Dst(), 0, true), 1);
    // Tiny sources and destinations.
    std::vector<std::uint8_t> one(4, 0x80);
    std::vector<std::uint8_t> out(4, 0);
    EXPECT_EQ(WarpQuad(PackedView(one.data(), 1, 1), QuadOf({0, 0, 5, 5}), {0, 0, 1, 1},
                       PackedView(out.data(), 1, 1), 0, false),
              1);
    EXPECT_EQ(out, one);
}

}  // namespace
