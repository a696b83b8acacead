#include "ui/DownloadFrame.h"

#include <algorithm>
#include <cwctype>

#include "app/InstallPublic.h"
#include "app/LanguageManager.h"
#include "app/PathHelpers.h"
#include "app/TextConversion.h"
#include "download/DownloadFile.h"
#include "download/DownloadTotals.h"
#include "platform/ShellOpen.h"
#include "toolkit/window/LayoutWindow.h"
#include "toolkit/window/WindowPictures.h"
#include "ui/AnimLayout.h"
#include "ui/CloseDialog.h"
#include "ui/DownloadPages.h"
#include "ui/DownloadUI.h"
#include "ui/DragZone.h"
#include "ui/QuitDialog.h"
#include "ui/SizeButtons.h"
#include "ui/SlideShow.h"
#include "ui/WorkflowMailbox.h"
#include "ui/WorkflowMessages.h"
#include "workflow/MsgManager.h"
#include "workflow/PackageChoice.h"

using namespace DuiLib;

namespace {

constexpr UINT kSlidePeriodMs = 8000;
constexpr UINT kRetryConfigMs = 500;
constexpr UINT kFirstConfigMs = 1000;

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) {
            return false;
        }
    }
    return true;
}

void SetVisibleIfPresent(CPaintManagerUI& paintManager, const wchar_t* name, bool visible) {
    if (CControlUI* control = paintManager.FindControl(name)) {
        control->SetVisible(visible);
    }
}

void SetEnabledIfPresent(CPaintManagerUI& paintManager, const wchar_t* name, bool enabled) {
    if (CControlUI* control = paintManager.FindControl(name)) {
        control->SetEnabled(enabled);
    }
}

}  // namespace

const std::vector<std::wstring> CDownloadFrame::kTextControls = {L"DownloadLable",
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

CControlUI* CDownload::CreateControl(std::wstring_view className) {
    if (CControlUI* panel = CreateDownloadPanel(className)) {
        return panel;
    }
    if (EqualsIgnoringCase(className, L"AnimLayout")) {
        return new AnimLayout();
    }
    return nullptr;
}

bool IsWebPageAddress(const std::wstring& address) {
    for (std::wstring_view scheme : {L"http://", L"https://"}) {
        if (address.size() > scheme.size() &&
            EqualsIgnoringCase(std::wstring_view(address).substr(0, scheme.size()), scheme)) {
            return true;
        }
    }
    return false;
}

CDownloadFrame::CDownloadFrame() : CDownloadFrame(*GetMsgManager()) {}

std::unique_ptr<DuiLib::PicturePrefetch> CDownloadFrame::PrefetchPictures() {
    std::vector<std::wstring> slides;
    for (const Slide& slide : kSlides) {
        slides.push_back(L"Download_Pic" + std::to_wstring(slide.pictureNumber) + L".png");
    }
    return DuiLib::PrefetchWindowPictures({L"DownloadUI.xml", L"Download_SubUI.xml"},
                                          std::move(slides));
}

CDownloadFrame::CDownloadFrame(CMsgManager& manager) : manager_(manager) {
    textControls = kTextControls;
}

CDownloadFrame::~CDownloadFrame() = default;

LRESULT CDownloadFrame::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return OnCreate();
        case WM_DESTROY:
            PostQuitMessage(0);
            break;
        case WM_SIZE:
            ApplyRoundCorners(*this, paintManager);
            break;
        case WM_GETMINMAXINFO:
            // The toolkit's default fills the work area of the window's screen.
            break;
        case WM_NCHITTEST:
            return DragZoneHitTest(*this, paintManager, lParam, false);
        case WM_SYSCOMMAND:
            return SysCommandWithSizeButtons(*this, paintManager, message, wParam, lParam);
        case WM_CLOSE:
            if (!OnClose()) {
                return 0;
            }
            break;
        case WM_KEYDOWN: {
            LRESULT result = 0;
            if (paintManager.MessageHandler(message, wParam, lParam, result)) {
                return result;
            }
            // Escape is the X button where the X asks first; a held key asks once.
            if (wParam == VK_ESCAPE && (lParam & KF_REPEAT) == 0 && finishedPageShown_) {
                OnCloseClicked();
            }
            return 0;
        }
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
        case WM_NCLBUTTONDBLCLK:
            return 0;
        case WM_TIMER:
            HandleTimer(static_cast<UINT>(wParam));
            return 0;
        case WM_WORKFLOW_PROGRESS:
        case WM_WORKFLOW_STAGE:
            OnStepMessage(wParam, lParam);
            break;
        case WM_WORKFLOW_FAILURE:
            ShowOfflinePageFor(
                "offline page: " + mailbox_->LastFailure().reason,
                Translate(L"The download was interrupted. Retry continues where it stopped."));
            return 0;
        case WM_WORKFLOW_CONFIG:
            OnConfigChosen();
            return 0;
        case WM_PAINT:
            if (IsIconic()) {
                return 0;
            }
            break;
        default:
            break;
    }
    return LayoutThenDefault(*this, paintManager, message, wParam, lParam);
}

LRESULT CDownloadFrame::OnCreate() {
    mailbox_ = std::make_shared<WorkflowMailbox>(GetHWND());
    if (!AttachLayout(*this, paintManager, L"DownloadUI.xml", &factory_, this)) {
        return -1;
    }
    SetupPanel();
    return 0;
}

bool CDownloadFrame::OnClose() {
    CInstallPublic* state = GetInstallPublic();
    if (finishedPageShown_ && !leaving_) {
        // Alt+F4 or the window manager's close on the finished page: the question the X asks.
        OnCloseClicked();
        return false;
    }
    if (leaving_ || !InstallationRunning()) {
        state->SetResult(closeResult);
        return true;
    }
    return ConfirmCancel();
}

bool CDownloadFrame::InstallationRunning() const {
    const std::int32_t phase = manager_.GetPhase();
    return !installEnded_ && phase != MANAGER_PHASE_FINISHED && phase != MANAGER_PHASE_IDLE &&
           GetInstallPublic()->GetPageState() != 3;
}

bool CDownloadFrame::ConfirmCancel() {
    const bool installing = manager_.GetPhase() == MANAGER_PHASE_INSTALLING;
    if (installing && closeWhenInstalled_) {
        return false;  // already asked and answered: the window closes when it is done
    }
    CQuitDialog dialog;
    // One literal a message, as the catalogs know it.
    // clang-format off
    dialog.SetQuestion(installing
        ? Translate(L"An installer is running: the installation will finish first, and the window will close as soon as it has.")
        : Translate(L"Are you sure you want to quit installation? The download will continue where it stopped the next time you start the installer."));
    // clang-format on
    dialog.Run(GetHWND());
    CInstallPublic* state = GetInstallPublic();
    if (state->GetResult() != 1) {
        state->SetResult(closeResult);
        return false;
    }
    if (installEnded_) {
        // It ended while the question was up: nothing is left to wait for.
        Report("cancel: the installation ended while the question was asked; closing");
        leaving_ = true;
        state->SetResult(closeResult);
        return true;
    }
    // An installer is never cut off half way: the product would be left broken.
    if (installing || manager_.GetPhase() == MANAGER_PHASE_INSTALLING) {
        closeWhenInstalled_ = true;
        Report("cancel: asked while installing; the window closes when the installation ends");
        state->SetResult(closeResult);
        return false;
    }
    Report("cancel: the user left the download; its segment files are kept for the next run");
    leaving_ = true;
    closeResult = 0;
    manager_.Stop();
    StopWorkers();
    state->SetResult(0);
    return true;
}

void CDownloadFrame::SetupPanel() {
    panel = dynamic_cast<CDownloadUI*>(paintManager.FindControl(L"DownloadCtrl"));
    if (panel) {
        panel->InitPanel(L"");
    }
    ApplyTexts();
    SetTimer(kFirstConfigTimer, kFirstConfigMs);
}

void CDownloadFrame::HandleTimer(UINT id) {
    switch (id) {
        case kFirstConfigTimer:
        case kRetryConfigTimer:
            KillTimer(id);
            RequestConfig();
            break;
        case kSlideTimer:
            ShowNextSlide();
            break;
        case kOfflinePageTimer:
            KillTimer(id);
            ShowOfflinePage();
            ShowStatusLine(pendingOfflineCause_);
            Report(pendingOfflineReport_);
            break;
        default:
            break;
    }
}

void CDownloadFrame::RequestConfig() {
    std::shared_ptr<WorkflowMailbox> mailbox = mailbox_;
    CMsgManager* manager = &manager_;
    manager_.FetchConfigAsync(
        RemoteConfigAddress(*GetInstallPublic()), [mailbox, manager](const ConfigResult& config) {
            return mailbox->OnConfig(config,
                                     config.empty() ? manager->LastConfigFailure() : std::string());
        });
}

void CDownloadFrame::OnConfigChosen() {
    std::optional<PackageChoice> choice = mailbox_->TakeChoice();
    if (!choice) {
        return;
    }
    if (!choice->available) {
        ResetDownloads();
        ShowOfflinePageFor("offline page: " + (choice->reason.empty()
                                                   ? std::string("no usable configuration")
                                                   : choice->reason),
                           mailbox_->LastConfigWasEmpty()
                               ? Translate(L"The installation server could not be reached.")
                               : Translate(L"The server offers no package to download right now."));
        return;
    }
    Report("configuration: " + std::to_string(choice->complete.size()) +
           " package(s) already complete, " + std::to_string(choice->workers.size()) +
           " segment(s) to download");
    configUrl = FromUtf8(RemoteConfigAddress(*GetInstallPublic()));
    workers = choice->workers;
    StartWorkflow(*choice);
    KillTimer(kSlideTimer);
    ShowNextSlide();
    SetTimer(kSlideTimer, kSlidePeriodMs);
}

void CDownloadFrame::StartWorkflow(const PackageChoice& choice) {
    if (choice.AllPresent()) {
        if (panel) {
            panel->ResetPanel();
        }
        SetVisibleIfPresent(paintManager, L"AnimLayout", true);
    }
    std::shared_ptr<WorkflowMailbox> mailbox = mailbox_;
    CMsgManager* manager = &manager_;
    StartChosenPackages(
        manager_, choice,
        [mailbox](const _tagDownloadInfo& record) { mailbox->OnProgress(record); },
        [mailbox](const PackageFileMap& packages, const E_MSG_STEP& step) {
            mailbox->OnStage(packages, step);
        },
        [mailbox, manager](const std::int32_t& code, const E_MSG_STEP& step) {
            mailbox->OnFailure(code, step, manager->LastFailure());
        },
        configUrl);
}

void CDownloadFrame::RestartSlideTimer() {
    KillTimer(kSlideTimer);
    SetTimer(kSlideTimer, kSlidePeriodMs);
}

void CDownloadFrame::ResetDownloads() {
    configUrl.clear();
    workers.clear();
    manager_.ClearInstallers();
    GetDownloadTotals().ClearTotals();
}

void CDownloadFrame::StopWorkers() {
    for (const auto& worker : workers) {
        worker->Stop();
    }
}

void CDownloadFrame::OnStepMessage(WPARAM wParam, LPARAM lParam) {
    if (!panel || !panel->GetItemAt(0)) {
        return;
    }
    if (wParam == WM_WORKFLOW_PROGRESS) {
        // The mailbox's own copy, read under its lock: the record lParam names may be
        // rewritten by the next progress event at any moment.
        panel->ShowProgress(mailbox_->LatestProgress());
        return;
    }
    switch (static_cast<E_MSG_STEP>(lParam)) {
        case MSG_STEP_DOWNLOAD:
            Report("installing the downloaded packages");
            StopWorkers();
            panel->ResetPanel();
            break;
        case MSG_STEP_INSTALL_OK:
            Report("finished page: the product is installed");
            ShowFinishedPage();
            CloseIfAsked();
            break;
        case MSG_STEP_INSTALL_FAIL: {
            const CInstallPublic* state = GetInstallPublic();
            Report("error page: after the installers " +
                   ToUtf8(state->GetInstallPath() + state->GetProductExeName()) +
                   " does not exist");
            ShowErrorPage();
            CloseIfAsked();
            break;
        }
        case MSG_STEP_MERGE:
            Report("joining the downloaded segments");
            panel->ShowWaiting();
            break;
    }
}

void CDownloadFrame::ShowOfflinePage() {
    finishedPageShown_ = false;
    GetInstallPublic()->SetPageState(3);
    manager_.StopAll();
    ApplyPage(paintManager, kOfflinePage, [this] { KillTimer(kSlideTimer); });
}

void CDownloadFrame::ShowOfflinePageFor(const std::string& report, const std::wstring& cause) {
    pendingOfflineCause_ = cause;
    pendingOfflineReport_ = report;
    const auto shown = std::chrono::steady_clock::now() - retryShownAt_;
    const auto least = std::chrono::milliseconds(kRetryShownMs);
    if (retryShownAt_ != std::chrono::steady_clock::time_point{} && shown < least) {
        // A retry that fails at once would look like a button that does nothing.
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(least - shown);
        SetTimer(kOfflinePageTimer, static_cast<UINT>(std::max<std::int64_t>(rest.count(), 1)));
        return;
    }
    ShowOfflinePage();
    ShowStatusLine(cause);
    Report(report);
}

void CDownloadFrame::ShowStatusLine(const std::wstring& text) {
    const CControlUI* errorPage = paintManager.FindControl(L"Download_Page_Error");
    const wchar_t* name = errorPage && errorPage->IsVisible() ? L"ErrorStatus" : L"OfflineStatus";
    if (CControlUI* line = paintManager.FindControl(name)) {
        line->SetText(text);
        line->SetVisible(!text.empty());
    }
}

void CDownloadFrame::CloseIfAsked() {
    installEnded_ = true;
    if (closeWhenInstalled_) {
        Report("cancel: the installation has ended; closing as asked");
        leaving_ = true;
        PostMessage(WM_CLOSE);
    }
}

void CDownloadFrame::ShowFinishedPage() {
    finishedPageShown_ = true;
    ApplyPage(paintManager, kFinishedPage, [this] { KillTimer(kSlideTimer); });
}

void CDownloadFrame::ShowErrorPage() {
    finishedPageShown_ = false;
    GetInstallPublic()->SetPageState(3);
    ApplyPage(paintManager, kErrorPage, [this] { KillTimer(kSlideTimer); });
}

void CDownloadFrame::RetryDownload() {
    GetInstallPublic()->SetPageState(1);
    ShowStatusLine(L"");
    ApplyPage(paintManager, kDownloadingPage, [this] { KillTimer(kSlideTimer); });
    retryShownAt_ = std::chrono::steady_clock::now();
    if (configUrl.empty()) {
        Report("retry: asking for the configuration again");
        SetTimer(kRetryConfigTimer, kRetryConfigMs);
        return;
    }
    Report(manager_.RestartsDownload() ? "retry: downloading anew from a fresh configuration"
                                       : "retry: resuming the downloads");
    manager_.StartAll();
    RestartSlideTimer();
}

void CDownloadFrame::ExitInstaller() {
    closeResult = 0;
    manager_.Stop();
    GetInstallPublic()->SetResult(0);
    PostMessage(WM_CLOSE);
}

void CDownloadFrame::OpenOfflineDownload() {
    SetEnabledIfPresent(paintManager, L"Download_Page_Error", false);
    CInstallPublic* state = GetInstallPublic();
    if (state->GetOfflineUrl().empty()) {
        manager_.FetchConfig(RemoteConfigAddress(*state));
    }
    const std::wstring address = state->GetOfflineUrl();
    // Only a web page: anything else the shell would run as a program.
    if (!IsWebPageAddress(address)) {
        Report("offline download: no http or https address to open (\"" + ToUtf8(address) + "\")");
        ShowStatusLine(
            address.empty()
                ? Translate(
                      L"No download page is known: the server that names it could not be reached.")
                : Translate(L"The server named no web page for the download."));
        SetEnabledIfPresent(paintManager, L"Download_Page_Error", true);
        return;
    }
    if (!platform::ShellOpen(ToUtf8(address))) {
        Report("offline download: the browser could not be started for " + ToUtf8(address));
        ShowStatusLine(Translate(L"The browser could not be started to open the download page."));
        SetEnabledIfPresent(paintManager, L"Download_Page_Error", true);
        return;
    }
    Report("offline download: opened " + ToUtf8(address));
    ShowStatusLine(Translate(L"The download page has been opened in your browser."));
}

void CDownloadFrame::LaunchProduct() {
    const CInstallPublic* state = GetInstallPublic();
    const std::wstring program = state->GetInstallPath() + state->GetProductExeName();
    if (platform::ShellOpen(ToUtf8(program), {}, ToUtf8(ParentFolder(program)))) {
        Report("started " + ToUtf8(program));
    } else {
        Report("could not start " + ToUtf8(program));
    }
}

int CDownloadFrame::AskClose() {
    CCloseDialog dialog;
    dialog.Run(GetHWND());
    return GetInstallPublic()->GetResult();
}

void CDownloadFrame::ShowNextSlide() {
    slides_.ShowNext(paintManager);
    Report("slide " + std::to_string(slides_.SlideNumber()));
}

void CDownloadFrame::Report(const std::string& line) const {
    if (reporter_) {
        reporter_(line);
    }
}

void CDownloadFrame::SetSlideTexts(const std::wstring& title, const std::wstring& lineOne,
                                   const std::wstring& lineTwo) {
    ::SetSlideTexts(paintManager, title, lineOne, lineTwo);
}

void CDownloadFrame::Notify(TNotifyUI& msg) {
    if (msg.sType != L"click" || !msg.pSender) {
        return;
    }
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"closebtn") {
        OnCloseClicked();
    } else if (name == L"minbtn") {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"Restartdownload") {
        RetryDownload();
    } else if (name == L"RestartInstall") {
        ExitInstaller();
    } else if (name == L"Offlinedownload" || name == L"OfflinedownloadInstall") {
        OpenOfflineDownload();
    } else if (name == L"StartNow") {
        OnStartNowClicked();
    }
}

void CDownloadFrame::OnCloseClicked() {
    CInstallPublic* state = GetInstallPublic();
    if (InstallationRunning()) {
        // The same question as the window manager's close; the close message asks it.
        PostMessage(WM_CLOSE);
        return;
    }
    if (state->GetPageState() == 1) {
        const int answer = AskClose();
        if (answer == 0) {
            return;
        }
        if (answer == 2) {
            LaunchProduct();
        }
    }
    closeResult = 0;
    manager_.Stop();
    StopWorkers();
    state->SetResult(0);
    leaving_ = true;
    PostMessage(WM_CLOSE);
}

void CDownloadFrame::OnStartNowClicked() {
    LaunchProduct();
    closeResult = 1;
    manager_.Stop();
    StopWorkers();
    GetInstallPublic()->SetResult(1);
    PostQuitMessage(0);
}
