// The shared window steps on a window that derives from CWindowWnd directly, the way the
// program's main and download windows do, rather than from WindowImplBase.

#include <gtest/gtest.h>

#include <algorithm>

#include "Headless.h"

using namespace DuiLib;
using headless::Pump;
using headless::PumpUntil;

namespace {

// The layout puts a 30-pixel caption band at the top and asks for corners rounded 8 by 6. The
// title label and the close button sit inside that band, and the ok button sits just below it.
constexpr const wchar_t* kLayout =
    LR"(<Window size="300,200" caption="0,0,0,30" roundcorner="8,6">
  <VerticalLayout>
    <HorizontalLayout height="30">
      <Label name="title" text="Title"/>
      <Button name="close" width="30"/>
    </HorizontalLayout>
    <Button name="ok" text="OK" height="30"/>
    <Control/>
  </VerticalLayout>
</Window>)";

// The window routes its own messages and also passes itself to AttachLayout as the notify target,
// so control events come back through Notify.
class PlainWindow : public CWindowWnd, public INotifyUI {
public:
    explicit PlainWindow(std::wstring layout) : layout_(std::move(layout)) {}

    const wchar_t* GetWindowClassName() const override { return L"PlainWindow"; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_CREATE:
                // Returning -1 from WM_CREATE makes Create fail, and the second test relies on
                // that.
                return AttachLayout(*this, manager, layout_, nullptr, this) ? 0 : -1;
            case WM_NCHITTEST:
                // The hit test is answered only by CaptionHitTest and never reaches the manager.
                return CaptionHitTest(*this, manager, lParam);
            case WM_SIZE:
                // This breaks rather than returns, so the manager still handles WM_SIZE after the
                // corners are applied.
                ApplyRoundCorners(*this, manager);
                break;
            default:
                break;
        }
        LRESULT result = 0;
        if (manager.MessageHandler(message, wParam, lParam, result)) {
            return result;
        }
        return CWindowWnd::HandleMessage(message, wParam, lParam);
    }
    // Each event is recorded as type and sender name, so a click on ok becomes "click:ok".
    void Notify(TNotifyUI& msg) override {
        notes.push_back(Narrow(msg.sType) + ":" + Narrow(msg.pSender->GetName()));
    }

    POINT Center(const wchar_t* name) const {
        const RECT rc = manager.FindControl(name)->GetPos();
        return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    LRESULT HitAt(const wchar_t* name) {
        // WM_NCHITTEST expects screen coordinates packed into lParam, so the client-space centre
        // is converted first.
        const POINT p = ClientToScreen(Center(name));
        return SendMessage(WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    }

    CPaintManagerUI manager;
    std::vector<std::string> notes;

private:
    std::wstring layout_;
};

}  // namespace

TEST(LayoutWindowTest, APlainWindowGetsTheLayoutCaptionCornersAndNotifications) {
    PlainWindow window(kLayout);
    ASSERT_NE(window.Create(nullptr, L"plain", UI_WNDSTYLE_DIALOG, 0, 0, 0, 300, 200), nullptr);
    window.ShowWindow();
    // Pending messages are processed before any control position is read.
    Pump();
    EXPECT_EQ(window.HitAt(L"title"), HTCAPTION);
    EXPECT_EQ(window.HitAt(L"close"), HTCLIENT) << "a button in the caption band";
    EXPECT_EQ(window.HitAt(L"ok"), HTCLIENT) << "below the caption band";
    // The corners are applied on WM_SIZE, which may arrive later, so the test polls for them.
    ASSERT_TRUE(PumpUntil([&] { return window.GetRoundRgnCorner().cx == 8; }));
    EXPECT_EQ(window.GetRoundRgnCorner().cy, 6);

    const POINT ok = window.Center(L"ok");
    TestInput::Click(window.GetHWND(), ok.x, ok.y);
    EXPECT_TRUE(PumpUntil([&] {
        return std::find(window.notes.begin(), window.notes.end(), "click:ok") !=
               window.notes.end();
    }));
    window.DestroyWindow();
}

TEST(LayoutWindowTest, AWindowWhoseLayoutCannotBeBuiltIsNotCreated) {
    // The unclosed tags make AttachLayout fail, so WM_CREATE returns -1 and Create gives back
    // null.
    PlainWindow window(L"<Window><VerticalLayout>");
    EXPECT_EQ(window.Create(nullptr, L"broken", UI_WNDSTYLE_DIALOG, 0, 0, 0, 100, 100), nullptr);
    EXPECT_FALSE(IsWindow(window.GetHWND()));
}
