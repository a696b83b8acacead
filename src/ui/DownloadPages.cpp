#include "ui/DownloadPages.h"

namespace {

using enum PageChange;

constexpr PageStep kOffline[] = {
    {Hide, L"DownloadCtrl"},
    {Hide, L"HorzontalLayout_Download_Nomal"},
    {Show, L"HorzontalLayout_Download_Offline"},
    {Show, L"Title"},
    {Hide, L"AnimLayout"},
    {Show, L"Download_Page_Offline"},
    {Hide, L"minbtn"},
    {Show, L"closebtn"},
    {StopSlides, nullptr},
    {Background, L"file='NetFaild.png'"},
};

constexpr PageStep kFinished[] = {
    {Hide, L"DownloadCtrl"},
    {Show, L"StartNow"},
    {Hide, L"minbtn"},
    {Show, L"closebtn"},
    {StopSlides, nullptr},
    {Background, L"file='Download.png'"},
    {Show, L"Title"},
    {Hide, L"AnimLayout"},
    {Hide, L"Download_Page_Offline"},
    {Show, L"Download_Page_Over"},
};

constexpr PageStep kError[] = {
    {Hide, L"DownloadCtrl"},
    {Show, L"Title"},
    {Hide, L"AnimLayout"},
    {Hide, L"HorzontalLayout_Download_Nomal"},
    {Hide, L"HorzontalLayout_Download_Offline"},
    {Show, L"HorzontalLayout_Install_Error"},
    {Hide, L"minbtn"},
    {Show, L"closebtn"},
    {StopSlides, nullptr},
    {Background, L"file='InstallFaild.png'"},
    {Hide, L"Download_Page_Nomal"},
    {Hide, L"Download_Page_Offline"},
    {Hide, L"Download_Page_Over"},
    {Show, L"Download_Page_Error"},
};

constexpr PageStep kDownloading[] = {
    {Show, L"DownloadCtrl"},
    {Show, L"HorzontalLayout_Download_Nomal"},
    {Hide, L"HorzontalLayout_Download_Offline"},
    {Hide, L"Title"},
    {Show, L"AnimLayout"},
    {Hide, L"Download_Page_Offline"},
    {Show, L"minbtn"},
    {Show, L"closebtn"},  // a way out of the download: it asks first
    {Background, L""},
};

}  // namespace

const std::span<const PageStep> kOfflinePage(kOffline);
const std::span<const PageStep> kFinishedPage(kFinished);
const std::span<const PageStep> kErrorPage(kError);
const std::span<const PageStep> kDownloadingPage(kDownloading);

void ApplyPage(DuiLib::CPaintManagerUI& paintManager, std::span<const PageStep> page,
               const std::function<void()>& stopSlides) {
    for (const PageStep& step : page) {
        switch (step.change) {
            case Show:
            case Hide:
                if (DuiLib::CControlUI* control = paintManager.FindControl(step.target)) {
                    control->SetVisible(step.change == Show);
                }
                break;
            case StopSlides:
                stopSlides();
                break;
            case Background:
                if (DuiLib::CControlUI* background =
                        paintManager.FindControl(L"VerticalLayout_background")) {
                    background->SetBkImage(step.target);
                }
                break;
        }
    }
}
