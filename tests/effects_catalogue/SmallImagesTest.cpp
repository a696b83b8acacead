// Every id on images far below a tenth's worth of pixels and at odd sizes: no division by
// zero, nothing read or written outside the buffer or the final image (this test also
// runs under AddressSanitizer and UndefinedBehaviorSanitizer), and the usual endings.

#include <gtest/gtest.h>

#include <algorithm>

#include "TransitionRunner.h"

namespace {

struct Size {
    int width;
    int height;
};

// 1 x 1 to 9 x 9 leave every tenth at 0; the others are odd lengths, 211 crosses the
// 210 threshold of the special blinds, 13 x 211 is taller than 1.5 times its width.
const Size kSizes[] = {{1, 1},  {3, 7},   {9, 9},   {7, 3},    {2, 2},   {1, 17},
                       {17, 1}, {11, 13}, {97, 61}, {13, 211}, {211, 13}};

TEST(SmallImages, EveryIdRunsToItsEndInBothDirections) {
    for (const Size& size : kSizes) {
        const Picture picture = TestPicture(size.width, size.height);
        const Picture empty(picture.size(), 0);
        for (unsigned id = 2; id <= 85; ++id) {
            SCOPED_TRACE("effect id " + std::to_string(id) + " at " + std::to_string(size.width) +
                         "x" + std::to_string(size.height));
            const TransitionRun show = RunTransition(id, size.width, size.height, picture, true);
            ASSERT_TRUE(show.registered);
            EXPECT_TRUE(show.finished);
            EXPECT_GE(show.frames, 1);
            if (ShowEnding(id) == Ending::Final) {
                EXPECT_TRUE(show.last == picture);
            }

            const TransitionRun hide = RunTransition(id, size.width, size.height, picture, false);
            EXPECT_TRUE(hide.finished);
            EXPECT_TRUE(hide.last == empty);
        }
    }
}

}  // namespace
