#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/system/WindowWnd.h"
#include "ui/BaseImpi.h"
#include "ui/ProductFolder.h"

// The options window, the first the user sees: installation folder, interface language,
// licence and privacy links, the opt-in, and Install Now. Every choice lands in the installer
// state; the window ends with `result` 1 when the installation is to go ahead, 0 when the
// user left. It deletes itself after it was destroyed, so create it with new.
// The line the user reads when a typed folder cannot be used, in the current language.
std::wstring FolderRefusalText(FolderRefusal refusal);

class CMainWindow : public DuiLib::CWindowWnd, public DuiLib::INotifyUI, public CBaseImpi {
public:
    // The names whose text the window translates.
    static const std::vector<std::wstring> kTextControls;
    static constexpr int kWidth = 650;
    static constexpr int kHeight = 520;
    static constexpr int kCustomPanelHeight = 120;
    // What the folder's refusal line adds to the custom panel while it shows.
    static constexpr int kFolderLineHeight = 42;
    // The least height the custom panel needs on a low screen: one row and its scroll bar.
    // The display scale is lowered until the window with this much of the panel fits.
    static constexpr int kCustomPanelLeastHeight = 60;
    // Lays out the licence sentence once, just after the window came up.
    static constexpr DuiLib::UINT kLicenseTimer = 4;
    // Posted as the first frame is drawn, so it is handled once that frame is on the screen.
    static constexpr DuiLib::UINT kFirstFrameShown = DuiLib::WM_USER + 120;

    CMainWindow();

    const wchar_t* GetWindowClassName() const override { return L"MainFrame"; }
    // Redraw on horizontal and vertical size change, double clicks, save bits.
    DuiLib::UINT GetClassStyle() const override { return 0x80B; }
    DuiLib::LRESULT HandleMessage(DuiLib::UINT message, DuiLib::WPARAM wParam,
                                  DuiLib::LPARAM lParam) override;
    void OnFinalMessage(DuiLib::HWND) override { delete this; }
    virtual void HandleTimer(DuiLib::UINT id);
    void Notify(DuiLib::TNotifyUI& msg) override;

    void SetupControls();
    // Falls back to "en" for a language the list does not support.
    void ApplyLanguage(const std::string& code);
    void FillLanguageList(const std::string& currentCode);
    void LayoutLicenseLine();
    // Puts `b` right after `a`, each as wide as its text in its font plus `gap` (or `b` as wide
    // as `width` plus `gap` when `width` is not 0).
    void PlaceAfter(const wchar_t* a, int fontA, const wchar_t* b, int fontB, int gap, int width);
    DuiLib::SIZE MeasureText(const std::wstring& text, int font) const;
    void ToggleCustomPanel();
    void ResizeWindowBy(int heightChange);
    void ConfirmInstall();
    void BrowseForFolder();
    // True when the user confirmed leaving.
    bool ConfirmQuit();

    DuiLib::CPaintManagerUI& GetPaintManager() { return paintManager; }
    // Opens a page in the user's browser (the shell's "open" verb unless a test replaces it).
    std::function<bool(const std::string& address)> openPage;
    // Asked once Install Now accepted the folder, while this window still shows, so that a
    // question it puts (about an earlier installation) has the window behind it as owner:
    // false ends the window without the installation. Unset, the installation goes on.
    std::function<bool(DuiLib::HWND owner)> beforeInstall;
    // Runs once, just after the window's first frame is on the screen: work the window itself
    // does not need (reading the next window's pictures) starts there, off its way.
    std::function<void()> afterFirstFrame;

private:
    enum class LicenseOrder { Layout, Japanese };

    void OnGetMinMaxInfo(DuiLib::LPARAM lParam);
    void OnClick(const std::wstring& name, DuiLib::CControlUI* sender);
    void OpenLinkPage(const std::wstring& link);
    void ShowFolderProblem(FolderRefusal refusal);
    void HideFolderProblem();
    void PlaceLicenseChain(LicenseOrder order);
    DuiLib::CControlUI* Find(const wchar_t* name) const { return paintManager.FindControl(name); }

    std::vector<DuiLib::RECT> licenseRects;
    bool licenseRectsSaved = false;
    int installChosen = 0;
    // What the screen's work area took off the last growth: the window gets it back before it
    // shrinks, so hiding the custom panel restores the size it had.
    int heightCut = 0;
    LicenseOrder licenseOrder = LicenseOrder::Layout;
    bool folderLineShown = false;
};
