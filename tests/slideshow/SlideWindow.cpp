#include "SlideWindow.h"

#include <cairo.h>

#include <string_view>

#include "app/TextConversion.h"
#include "support/TestSupport.h"

namespace slide_test {

void ObservedAnimLayout::FrameReady() {
    AnimLayout::FrameReady();
    ++frames;
    if (onFrame) {
        onFrame();
    }
}

SlideWindow::SlideWindow(std::wstring layout) : headless::TestWindow(std::move(layout)) {}

DuiLib::CControlUI* SlideWindow::CreateControl(std::wstring_view className) {
    if (className == L"AnimLayout") {
        slides_ = new ObservedAnimLayout();
        return slides_;
    }
    if (className == L"DownloadCtrl") {
        return new DuiLib::CContainerUI();
    }
    return nullptr;
}

bool SlideWindow::OpenAndPaint() {
    if (!Open(650, 520)) {
        return false;
    }
    GetPaintManager().UpdateNow();
    return true;
}

std::wstring UseSkinFolder() {
    const std::wstring folder = FromUtf8((testing_support::BinDir() / "skin_anima").string() + "/");
    DuiLib::CPaintManagerUI::SetResourcePath(folder);
    return folder;
}

std::uint64_t ShownImageHash(DuiLib::CPaintManagerUI& paintManager) {
    cairo_surface_t* surface = paintManager.GetPaintSurface();
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
                              static_cast<std::size_t>(cairo_image_surface_get_height(surface));
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(data), bytes));
}

}  // namespace slide_test
