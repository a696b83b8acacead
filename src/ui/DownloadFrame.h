#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/SegmentPlan.h"
#include "toolkit/builder/DialogBuilder.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/render/PicturePrefetch.h"
#include "toolkit/system/WindowWnd.h"
#include "ui/BaseImpi.h"
#include "ui/SlideShow.h"

class CDownloadUI;
class CMsgManager;
class WorkflowMailbox;
struct PackageChoice;

// The download window's control factory: the progress panel for "DownloadCtrl" (exact case)
// and the slideshow for "AnimLayout" (any case).
class CDownload : public DuiLib::IDialogBuilderCallback {
public:
    DuiLib::CControlUI* CreateControl(std::wstring_view className) override;
};

// The second window: asks for the remote configuration one second after it opens, starts
// the installation the configuration allows, and shows it through four pages: downloading
// (progress panel and slideshow), offline (retry, or fetch the package by hand), finished
// ("StartNow") and install error. It reports through the installer state's `result`: 1
// when the user started the product with "StartNow", else 0.
//
// The workflow manager's threads reach it only through posted messages (WorkflowMailbox).
// Closing it while the installation runs asks first: during the download the user may leave
// (the segment files stay, and the next run continues from them); while an installer runs
// the installation finishes first and the window then closes.
class CDownloadFrame : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public CBaseImpi {
public:
    // The names whose text the window translates.
    static const std::vector<std::wstring> kTextControls;
    static constexpr int kWidth = 650;
    static constexpr int kHeight = 520;
    static constexpr DuiLib::UINT kSlideTimer = 1;
    static constexpr DuiLib::UINT kRetryConfigTimer = 2;
    static constexpr DuiLib::UINT kFirstConfigTimer = 3;
    // Holds the offline page back until a retry has visibly been under way.
    static constexpr DuiLib::UINT kOfflinePageTimer = 5;
    static constexpr int kRetryShownMs = 1500;

    // With the process's workflow manager, or one of the caller's (which must outlive the
    // window's use of it).
    CDownloadFrame();
    explicit CDownloadFrame(CMsgManager& manager);
    // Starts reading the window's pictures (its layouts' and the slides') before it opens; the
    // window built while the object lives finds them read. Null without a display.
    static std::unique_ptr<DuiLib::PicturePrefetch> PrefetchPictures();
    ~CDownloadFrame() override;

    const wchar_t* GetWindowClassName() const override { return L"DownloadFrame"; }
    DuiLib::LRESULT HandleMessage(DuiLib::UINT message, DuiLib::WPARAM wParam,
                                  DuiLib::LPARAM lParam) override;
    void OnFinalMessage(DuiLib::HWND) override {}
    virtual void HandleTimer(DuiLib::UINT id);
    void Notify(DuiLib::TNotifyUI& msg) override;

    DuiLib::CPaintManagerUI& GetPaintManager() { return paintManager; }

    // Receives one line for each thing the user should be able to read back: the pages and
    // their causes, the package choice, the slides, what was opened or started. The program
    // prints them; by default they go nowhere.
    using Reporter = std::function<void(const std::string& line)>;
    void SetReporter(Reporter reporter) { reporter_ = std::move(reporter); }

    void SetupPanel();
    void RequestConfig();
    void OnStepMessage(DuiLib::WPARAM wParam, DuiLib::LPARAM lParam);
    void ShowOfflinePage();
    // The offline page with the line saying why it shows (translated), once a retry has been
    // on screen for kRetryShownMs.
    void ShowOfflinePageFor(const std::string& report, const std::wstring& cause);
    void ShowFinishedPage();
    void ShowErrorPage();
    void RetryDownload();
    void ExitInstaller();
    void OpenOfflineDownload();
    void LaunchProduct();
    // The close dialog's answer: 0 stay, 1 leave, 2 start the product and leave.
    int AskClose();
    void StopWorkers();
    void ResetDownloads();
    void ShowNextSlide();
    void SetSlideTexts(const std::wstring& title, const std::wstring& lineOne,
                       const std::wstring& lineTwo);

private:
    DuiLib::LRESULT OnCreate();
    bool OnClose();
    // Whether the workflow is downloading, joining or installing with no result page shown.
    bool InstallationRunning() const;
    // Asks whether to leave the running installation; true when the window may close now.
    bool ConfirmCancel();
    // The line under the current result page's text ("" hides it).
    void ShowStatusLine(const std::wstring& text);
    // Notes that the installers have ended (a result page shows) and closes the window when
    // the user asked to leave meanwhile.
    void CloseIfAsked();
    // The choice the configuration thread made: start it, or show the offline page.
    void OnConfigChosen();
    void StartWorkflow(const PackageChoice& choice);
    void OnCloseClicked();
    void OnStartNowClicked();
    void RestartSlideTimer();
    void Report(const std::string& line) const;

    int closeResult = 0;
    bool finishedPageShown_ = false;
    CDownloadUI* panel = nullptr;
    DownloadWorkerList workers;
    std::wstring configUrl;
    CMsgManager& manager_;
    std::shared_ptr<WorkflowMailbox> mailbox_;
    CDownload factory_;
    bool leaving_ = false;             // the user confirmed leaving the download
    bool closeWhenInstalled_ = false;  // asked to leave while an installer ran
    bool installEnded_ = false;        // a result page of the installers has been shown
    std::chrono::steady_clock::time_point retryShownAt_{};
    std::wstring pendingOfflineCause_;
    // Reported when the page really shows, so a reader of the report sees what the user sees.
    std::string pendingOfflineReport_;
    Reporter reporter_;
    // The program opens one download window, so its cycle is the run's.
    SlideShow slides_;
};

// Whether the offline page address may be handed to the browser: an http or https address,
// nothing that the shell would run.
bool IsWebPageAddress(const std::wstring& address);
