#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UiFixture.h"
#include "app/InstallPublic.h"
#include "app/LanguageManager.h"
#include "app/TextConversion.h"
#include "ui/CloseDialog.h"
#include "ui/InstallCheckDialog.h"
#include "ui/QuitDialog.h"

using namespace DuiLib;

namespace {

struct Answer {
    int result;
    UINT code;
};

struct DialogKind {
    const char* title;
    const char* className;
    std::function<std::unique_ptr<CConfirmDialog>()> make;
    const wchar_t* picture;
    // What Escape answers: the choice that changes nothing, never "Quitbtn" (which goes on,
    // quits or ends the program).
    Answer escape;
};

const DialogKind kDialogs[] = {
    {"CQuitDialog",
     "CQuitDialog",
     [] { return std::make_unique<CQuitDialog>(); },
     L"file='inquiry.png'",
     {2, 2}},
    {"CCloseDialog",
     "CloseDialog",
     [] { return std::make_unique<CCloseDialog>(); },
     L"file='inquiry.png'",
     {0, 8}},
    {"CInstallCheckDialog",
     "CInstallCheckDialog",
     [] { return std::make_unique<CInstallCheckDialog>(); },
     L"file='Sigh.png'",
     {2, 2}},
};

void PrintTo(const DialogKind& kind, std::ostream* out) {
    *out << kind.title;
}

class DialogTest : public testing::TestWithParam<DialogKind> {
protected:
    static void SetUpTestSuite() { ui_test::UseSkin(); }
    void TearDown() override { GetLanguageManager().SetLanguage("en", ui_test::CatalogFolder()); }

    // Runs the dialog modally while `step` acts on it from a timer; returns the close code.
    UINT RunWith(CConfirmDialog& dialog, const std::function<void(CWindowWnd&, int)>& step,
                 HWND owner = nullptr) {
        ui_test::TimerDriver driver([&](int tick) {
            if (CWindowWnd* shown = ui_test::FindWindowTitled(GetParam().title)) {
                step(*shown, tick);
            }
        });
        return dialog.Run(owner);
    }
};

TEST_P(DialogTest, ComesUpTranslatedWithItsPicture) {
    GetLanguageManager().SetLanguage("ja", ui_test::CatalogFolder());
    auto dialog = GetParam().make();
    ASSERT_NE(dialog->Create(nullptr, L"dialog", UI_WNDSTYLE_DIALOG, 0, 0, 0, 454, 242), nullptr);
    EXPECT_EQ(ToUtf8(dialog->GetWindowClassName()), GetParam().className);
    CPaintManagerUI& manager = dialog->GetPaintManager();
    EXPECT_EQ(manager.FindControl(L"msg_img")->GetBkImage(), GetParam().picture);
    for (const std::wstring& name : CConfirmDialog::kTextControls) {
        CControlUI* control = manager.FindControl(name);
        ASSERT_NE(control, nullptr) << ToUtf8(name);
        EXPECT_EQ(control->GetText(), Translate(control->GetUserData())) << ToUtf8(name);
        EXPECT_NE(control->GetText(), control->GetUserData()) << ToUtf8(name);
    }
    dialog->DestroyWindow();
}

TEST_P(DialogTest, EachButtonWritesItsAnswerAndClosesWithItsCode) {
    struct Case {
        const wchar_t* button;
        int result;
        UINT code;
    };
    for (const Case& c :
         {Case{L"closebtn", 0, 8}, Case{L"Quitbtn", 1, 1}, Case{L"Cancelbtn", 2, 2}}) {
        SCOPED_TRACE(ToUtf8(c.button));
        GetInstallPublic()->SetResult(7);
        auto dialog = GetParam().make();
        const UINT code = RunWith(*dialog, [&](CWindowWnd& shown, int tick) {
            if (tick == 1) {
                ui_test::ClickControl(&shown, c.button);
            }
        });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(GetInstallPublic()->GetResult(), c.result);
    }
}

// Escape must give the answer that changes nothing, whatever has the focus, and a held
// Escape must not reach past the dialog.
TEST_P(DialogTest, EscapeGivesTheCancelAnswerNeverTheOneThatGoesOn) {
    struct Case {
        const char* what;
        const wchar_t* focus;  // null: the focus the dialog opened with
        bool held;
    };
    for (const Case& c : {Case{"focus as opened", nullptr, false},
                          Case{"focus on the button that goes on", L"Quitbtn", false},
                          Case{"held down", nullptr, true}}) {
        SCOPED_TRACE(c.what);
        GetInstallPublic()->SetResult(1);
        auto dialog = GetParam().make();
        const UINT code = RunWith(*dialog, [&](CWindowWnd& shown, int tick) {
            if (tick != 1) {
                return;
            }
            if (c.focus) {
                ui_test::ManagerOf(&shown)->FindControl(c.focus)->SetFocus();
            }
            TestInput::KeyDown(shown.GetHWND(), VK_ESCAPE);
            if (c.held) {
                TestInput::KeyDown(shown.GetHWND(), VK_ESCAPE, KF_REPEAT);
                TestInput::KeyDown(shown.GetHWND(), VK_ESCAPE, KF_REPEAT);
            }
            TestInput::KeyUp(shown.GetHWND(), VK_ESCAPE);
        });
        EXPECT_EQ(code, GetParam().escape.code);
        EXPECT_EQ(GetInstallPublic()->GetResult(), GetParam().escape.result);
    }
}

// The buttons' letters: the first letter of the English word, also where the translation
// lacks it (it is then shown after the text while Alt is held).
TEST_P(DialogTest, AltWithAButtonsLetterPressesThatButton) {
    struct Case {
        const wchar_t* button;
        Answer answer;
    };
    const bool closeDialog = std::string(GetParam().title) == "CCloseDialog";
    const std::vector<std::pair<WPARAM, Case>> cases =
        closeDialog ? std::vector<std::pair<WPARAM, Case>>{{'L', {L"Quitbtn", {1, 1}}},
                                                           {'S', {L"Cancelbtn", {2, 2}}}}
                    : std::vector<std::pair<WPARAM, Case>>{{'Y', {L"Quitbtn", {1, 1}}},
                                                           {'N', {L"Cancelbtn", {2, 2}}}};
    for (const char* language : {"en", "ja"}) {
        GetLanguageManager().SetLanguage(language, ui_test::CatalogFolder());
        for (const auto& [key, c] : cases) {
            SCOPED_TRACE(std::string(language) + " " + ToUtf8(c.button));
            GetInstallPublic()->SetResult(7);
            auto dialog = GetParam().make();
            const UINT code = RunWith(*dialog, [&](CWindowWnd& shown, int tick) {
                if (tick == 1) {
                    TestInput::Key(shown.GetHWND(), 'Q', KF_ALTDOWN);  // no button's letter
                } else if (tick == 2) {
                    TestInput::Key(shown.GetHWND(), key, KF_ALTDOWN);
                }
            });
            EXPECT_EQ(code, c.answer.code);
            EXPECT_EQ(GetInstallPublic()->GetResult(), c.answer.result);
        }
    }
}

// Closing the question without answering it (window manager, Alt+F4) must not pass for
// the "yes" a window before left in the state.
TEST_P(DialogTest, DismissedWithoutAnAnswerItAnswersLikeItsCloseButton) {
    for (bool altF4 : {false, true}) {
        GetInstallPublic()->SetResult(1);
        auto dialog = GetParam().make();
        RunWith(*dialog, [&](CWindowWnd& shown, int tick) {
            if (tick == 1 && altF4) {
                TestInput::Key(shown.GetHWND(), VK_F4, KF_ALTDOWN);
            } else if (tick == 1) {
                TestInput::CloseRequest(shown.GetHWND());
            }
        });
        EXPECT_EQ(GetInstallPublic()->GetResult(), 0) << (altF4 ? "Alt+F4" : "close request");
    }
}

TEST_P(DialogTest, LabelsDragTheDialogButtonsDoNot) {
    auto dialog = GetParam().make();
    ASSERT_NE(dialog->Create(nullptr, L"dialog", UI_WNDSTYLE_DIALOG, 100, 50, 0, 454, 242),
              nullptr);
    CPaintManagerUI& manager = dialog->GetPaintManager();
    manager.LayoutIfNeeded();
    const RECT window = dialog->GetWindowRect();
    const auto hitAt = [&](POINT client) {
        return dialog->SendMessage(WM_NCHITTEST, 0,
                                   MAKELPARAM(window.left + client.x, window.top + client.y));
    };
    const auto middle = [&](const wchar_t* name) {
        const RECT rc = manager.FindControl(name)->GetPos();
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    };
    struct Case {
        const char* what;
        POINT point;
        LRESULT hit;
    };
    for (const Case& c :
         {Case{"title label", middle(L"TipTitle"), HTCAPTION},
          Case{"text below the caption", middle(L"Tipstext"), HTCAPTION},
          Case{"button", middle(L"Quitbtn"), HTCLIENT},
          Case{"close button", middle(L"closebtn"), HTCLIENT},
          Case{"top edge", POINT{200, 0}, HTCLIENT}, Case{"left edge", POINT{0, 100}, HTCLIENT}}) {
        EXPECT_EQ(hitAt(c.point), c.hit) << c.what;
    }
    EXPECT_EQ(dialog->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0), 0);
    EXPECT_FALSE(dialog->IsZoomed());
    dialog->DestroyWindow();
}

TEST_P(DialogTest, RunsCentredOnItsOwner) {
    ui_test::TimerDriver owner([](int) {});
    owner.SetWindowPos(101, 61, 651, 521, 0);
    owner.ShowWindow(true, false);
    RECT shownAt{};
    auto dialog = GetParam().make();
    RunWith(
        *dialog,
        [&](CWindowWnd& shown, int tick) {
            if (tick == 1) {
                shownAt = shown.GetWindowRect();
                ui_test::ClickControl(&shown, L"Cancelbtn");
            }
        },
        owner.GetHWND());
    EXPECT_EQ(shownAt.left, (101 + 101 + 651) / 2 - 454 / 2);
    EXPECT_EQ(shownAt.top, (61 + 61 + 521) / 2 - 242 / 2);
    EXPECT_EQ(shownAt.Width(), 454);
    EXPECT_EQ(shownAt.Height(), 242);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogTest, testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
