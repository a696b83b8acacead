// Layout files are skin data that may be damaged or hostile: building, laying out and
// painting them must end in a tree or a clear error, never a crash (run under ASan+UBSan).

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/TestSupport.h"
#include "toolkit/UIlib.h"

using namespace DuiLib;
namespace ts = testing_support;

namespace {

// Resolves a fixture name against the source tree, so the cases read the damaged files kept beside
// this test rather than anything relative to the working directory.
std::filesystem::path Malformed(const std::string& name) {
    return ts::SourceDir() / "tests/toolkit/malformed" / name;
}

// Result of one build attempt: whether a root control came out, plus the builder's last error
// text, which the table checks only for files expected to fail.
struct Outcome {
    bool built;
    std::string why;  // part of the error text when nothing is built
};

// Builds the file and, when something came out, lays it out and paints it.
Outcome BuildAndPaint(const std::wstring& xml) {
    CPaintManagerUI manager;
    CDialogBuilder builder;
    // Stderr is captured for the whole attempt and thrown away at the end, so the builder's
    // complaints about bad input do not flood the test log.
    testing::internal::CaptureStderr();
    auto root = builder.Create(xml, nullptr, &manager);
    // The error text is read right after Create, before layout and painting run.
    Outcome outcome{root != nullptr, builder.GetLastErrorText()};
    if (root) {
        // The client size is set before the tree is attached, so layout runs over a real 300 x 200
        // area instead of an empty one.
        manager.SetClientSize(300, 200);
        manager.AttachDialog(std::move(root));
        ts::TempDir dir;
        EXPECT_TRUE(manager.RenderToPng((dir / "out.png").string()));
        // The hit test at (10,10) walks the laid-out tree once more; its result is not checked.
        manager.FindControl(POINT{10, 10});
    }
    testing::internal::GetCapturedStderr();
    return outcome;
}

// Widens each narrow character into one wide character, which gives the right path only for plain
// ASCII names such as these fixtures.
std::wstring PathText(const std::filesystem::path& path) {
    std::string s = path.string();
    return std::wstring(s.begin(), s.end());
}

}  // namespace

TEST(LayoutHostileTest, DamagedFilesEndInATreeOrAClearError) {
    struct Case {
        const char* file;
        bool built;
        const char* why;
    };
    // The expected text is matched as a substring of the error and is ignored when a tree should
    // come out, hence the empty strings there.
    const Case cases[] = {
        {"truncated.xml", false, "truncated.xml: "},
        {"empty.xml", false, "No document element"},
        {"wrong_root.xml", false, "nothing could be built"},
        {"huge_numbers.xml", true, ""},
        {"bad_pictures.xml", true, ""},
        {"entities.xml", true, ""},
        {"bad_utf8.xml", true, ""},
        {"extra_roots.xml", true, ""},
        {"odd_nesting.xml", true, ""},
        {"no-such-file.xml", false, "File was not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Outcome outcome = BuildAndPaint(PathText(Malformed(c.file)));
        EXPECT_EQ(outcome.built, c.built);
        if (!c.built) {
            EXPECT_NE(outcome.why.find(c.why), std::string::npos) << outcome.why;
        }
    }
}

// 20000 open tags followed by 20000 close tags; a tree is still expected to come out, so the
// builder must stop at some depth rather than reject the file or recurse all the way down.
TEST(LayoutHostileTest, DeepNestingIsCutOffInsteadOfExhaustingTheStack) {
    std::wstring xml;
    const int depth = 20000;
    for (int i = 0; i < depth; ++i) {
        xml += L"<VerticalLayout>";
    }
    for (int i = 0; i < depth; ++i) {
        xml += L"</VerticalLayout>";
    }
    EXPECT_TRUE(BuildAndPaint(xml).built);
}

// 10000 children, each pair adding 1000000 width, 2000000 padding and two 1000000 gaps, total
// about 5000 * 5000000 = 2.5e10, far past the 32-bit int range; the test needs layout and painting
// to survive that sum.
TEST(LayoutHostileTest, ManySiblingsWithHugeSizesDoNotOverflowTheLayout) {
    std::wstring xml = L"<HorizontalLayout childpadding='1000000'>";
    for (int i = 0; i < 5000; ++i) {
        xml += L"<Control width='1000000' padding='1000000,0,1000000,0'/><Control/>";
    }
    xml += L"</HorizontalLayout>";
    EXPECT_TRUE(BuildAndPaint(xml).built);
}

// A fixed seed makes all 300 rounds the same on every run, so a crash can be replayed; the result
// is ignored because only surviving the build matters.
TEST(LayoutHostileTest, RandomBytesNeverCrashTheBuilder) {
    std::mt19937 random(1234);
    const std::wstring alphabet = L"<>/=\"' \nWindowVerticalLayoutLabelComboEdit&#;xabc0123,.日";
    for (int round = 0; round < 300; ++round) {
        std::wstring xml = L"<";
        // Each input is "<" followed by 0 to 399 characters drawn from tag names, quotes, entity
        // pieces, digits and one non-ASCII character.
        int length = static_cast<int>(random() % 400);
        for (int i = 0; i < length; ++i) {
            xml += alphabet[random() % alphabet.size()];
        }
        BuildAndPaint(xml);
    }
}

TEST(LayoutHostileTest, PictureDescriptionsWithBrokenQuotingAreRefusedCleanly) {
    const wchar_t* descriptions[] = {
        L"file='",
        L"file=",
        L"=",
        L"'''",
        L"file='a.png' source='1,2,3,4",
        L"source='1,2,3,4'",
        L"file='a.png' corner='100000,100000,100000,100000'",
        L"file='a.png' unknown='1'",
    };
    testing::internal::CaptureStderr();
    for (const wchar_t* text : descriptions) {
        ImageDesc image = ParseImageDesc(text);
        // On failure the length of the text is printed, which tells apart the cases in the list.
        EXPECT_EQ(image.picture, nullptr) << std::wstring(text).size();
    }
    testing::internal::GetCapturedStderr();
}
