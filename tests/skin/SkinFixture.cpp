#include "SkinFixture.h"

#include "app/TextConversion.h"
#include "support/TestSupport.h"

namespace skin_test {

std::string SkinFolder() {
    return (testing_support::BinDir() / "skin_anima").string() + "/";
}

DuiLib::CControlUI* StandInClasses::CreateControl(std::wstring_view className) {
    asked.emplace_back(className);
    if (className == L"DownloadCtrl") {
        return new DuiLib::CContainerUI();
    }
    if (className == L"AnimLayout") {
        return new DuiLib::CVerticalLayoutUI();
    }
    return nullptr;
}

std::unique_ptr<DuiLib::CControlUI> BuildLayout(const std::wstring& file, StandInClasses* classes,
                                                DuiLib::CPaintManagerUI* manager) {
    DuiLib::CPaintManagerUI::SetResourcePath(FromUtf8(SkinFolder()));
    DuiLib::CDialogBuilder builder;
    return builder.Create(file, classes, manager);
}

}  // namespace skin_test
