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

std::unique_ptr<DuiLib::CControlUI> BuildLayout(const std::wstring& file, StandInClasses* classes) {
    DuiLib::CPaintManagerUI::SetResourcePath(FromUtf8(SkinFolder()));
    DuiLib::CDialogBuilder builder;
    return builder.Create(file, classes);
}

const std::vector<std::wstring> kDownloadTextControls = {L"DownloadLable",
                                                         L"Download_PageNomal_Title",
                                                         L"Download_PageNomal_Text",
                                                         L"Download_PageOffline_Title",
                                                         L"Download_PageOffline_Text",
                                                         L"Download_PageOver_Title",
                                                         L"Download_PageOver_Text",
                                                         L"Download_PageError_Title",
                                                         L"Download_PageError_Text",
                                                         L"DownloadNow",
                                                         L"StartNow",
                                                         L"Offlinedownload",
                                                         L"Restartdownload",
                                                         L"RestartInstall",
                                                         L"OfflinedownloadInstall"};

}  // namespace skin_test
