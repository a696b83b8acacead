#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Headless.h"
#include "ui/AnimLayout.h"

// What the slideshow tests share: an AnimLayout whose effect is chosen by the test and which
// reports every frame, and a headless window of a layout (the skin's download window by
// default) that creates it.
namespace slide_test {

class ObservedAnimLayout : public DuiLib::AnimLayout {
public:
    void FrameReady() override;
    unsigned effectId = 39;  // a push: every frame moves
    int frames = 0;
    std::function<void()> onFrame;

protected:
    unsigned DrawEffectId() override { return effectId; }
};

class SlideWindow : public headless::TestWindow {
public:
    explicit SlideWindow(std::wstring layout = L"DownloadUI.xml");
    DuiLib::CControlUI* CreateControl(std::wstring_view className) override;
    // Opens the window at the download window's size and paints it once.
    bool OpenAndPaint();
    ObservedAnimLayout* Slides() const { return slides_; }

private:
    ObservedAnimLayout* slides_ = nullptr;
};

// The skin folder the build copied beside the programs; also set as the resource path.
std::wstring UseSkinFolder();

// A fingerprint of what the window shows now.
std::uint64_t ShownImageHash(DuiLib::CPaintManagerUI& paintManager);

}  // namespace slide_test
