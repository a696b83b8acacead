#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/UIlib.h"

// What the skin tests share: the skin folder the build copied beside the programs, and the
// stand-ins for the download window's two custom classes (a plain container for the
// progress panel, a vertical layout for the slideshow), which is all their layout needs.
namespace skin_test {

std::string SkinFolder();

class StandInClasses : public DuiLib::IDialogBuilderCallback {
public:
    DuiLib::CControlUI* CreateControl(std::wstring_view className) override;
    std::vector<std::wstring> asked;
};

// Builds a layout of the skin folder without a window; null when it cannot be built. With a
// paint manager the layout's window attributes, fonts and default attributes are applied too.
std::unique_ptr<DuiLib::CControlUI> BuildLayout(const std::wstring& file,
                                                StandInClasses* classes = nullptr,
                                                DuiLib::CPaintManagerUI* manager = nullptr);

}  // namespace skin_test
