#include "ui/MainWindow.h"

#include <algorithm>
#include <utility>

#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/LanguageManager.h"
#include "app/TextConversion.h"
#include "platform/Folders.h"
#include "platform/ShellOpen.h"
#include "toolkit/controls/ComboUI.h"
#include "toolkit/controls/ListUI.h"
#include "toolkit/controls/OptionUI.h"
#include "toolkit/render/TextLayout.h"
#include "toolkit/window/FolderBrowser.h"
#include "toolkit/window/LayoutWindow.h"
#include "ui/DragZone.h"
#include "ui/ProductFolder.h"
#include "ui/QuitDialog.h"
#include "ui/SizeButtons.h"

using namespace DuiLib;

namespace {

constexpr int kLicenseGap = 5;
constexpr int kPlainFont = 6;
constexpr int kLinkFont = 7;
constexpr DWORDCOLOR kProblemBorder = 0xFFD92D20;
constexpr DWORDCOLOR kFieldBorder = 0xFFD0D5DD;  // the folder field's border in the layout

// The licence sentence's four labels, in the order of the layout and of `licenseRects`.
constexpr const wchar_t* kLicenseParts[] = {L"LicenseTps", L"LicenseClick", L"LicenseAnd",
                                            L"PrivacyClick"};

std::wstring TrimBlanks(const std::wstring& text) {
    constexpr const wchar_t* kBlanks = L" \f\n\r\t\v";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::wstring::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

const std::vector<std::wstring> CMainWindow::kTextControls = {
    L"InstallNow",    L"LicenseTps", L"LicenseClick",     L"LicenseAnd", L"PrivacyClick",
    L"CustomInstall", L"Language",   L"InstallationPath", L"Experience"};

CMainWindow::CMainWindow()
    : openPage([](const std::string& address) { return platform::ShellOpen(address); }) {
    textControls = kTextControls;
}

LRESULT CMainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            if (!AttachLayout(*this, paintManager, L"MainUI.xml", nullptr, this)) {
                return -1;
            }
            SetIcon(129);
            SetupControls();
            return 0;
        case WM_DESTROY:
            GetInstallPublic()->SetResult(installChosen);
            PostQuitMessage(0);
            break;
        case WM_SIZE:
            ApplyRoundCorners(*this, paintManager);
            break;
        case WM_CLOSE:
            GetInstallPublic()->SetResult(installChosen);
            break;
        case WM_GETMINMAXINFO:
            OnGetMinMaxInfo(lParam);
            break;
        case WM_NCHITTEST:
            return DragZoneHitTest(*this, paintManager, lParam, /*clickableTextDrags=*/false);
        case WM_NCLBUTTONDBLCLK:
            // Never maximise by a double click on the drag zone.
            return 0;
        case WM_SYSCOMMAND:
            return SysCommandWithSizeButtons(*this, paintManager, message, wParam, lParam);
        case WM_TIMER:
            HandleTimer(static_cast<UINT>(wParam));
            return 0;
        case kFirstFrameShown:
            if (afterFirstFrame) {
                std::exchange(afterFirstFrame, nullptr)();
            }
            return 0;
        default:
            break;
    }
    return LayoutThenDefault(*this, paintManager, message, wParam, lParam);
}

void CMainWindow::OnGetMinMaxInfo(LPARAM lParam) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    if (!info) {
        return;
    }
    const RECT monitor = GetMonitorRect();
    const RECT work = GetMonitorWorkArea().Offset(-monitor.left, -monitor.top);
    info->ptMaxPosition = {work.left, work.top};
    info->ptMaxSize = {work.right, work.bottom};
}

void CMainWindow::SetupControls() {
    CLanguageManager& languages = GetLanguageManager();
    languages.LoadLanguageList();
    CInstallPublic* state = GetInstallPublic();
    if (CControlUI* install = Find(L"InstallNow")) {
        install->SetEnabled(true);
    }
    CControlUI* folderEdit = Find(L"filepathedit");
    if (folderEdit && Find(L"filepathbtn")) {
        std::wstring folder = state->GetInstallPath();
        if (folder.empty()) {
            folder = folderEdit->GetText();
        }
        if (std::wstring earlier = state->ReadInstallLocation(); !earlier.empty()) {
            folder = earlier;
        }
        folder = TypedInstallFolder(folder, state->GetDefaultDirName());
        folderEdit->SetText(folder);
        folderEdit->SetEnabled(true);
        state->SetInstallPath(folder);
    }
    for (const wchar_t* name : {L"chkOption", L"chkExperience"}) {
        if (auto* box = static_cast<CCheckBoxUI*>(Find(name))) {
            box->SetCheck(true, false);
        }
    }
    const std::string code = languages.SupportedOrEnglish(languages.GetUserLanguage());
    ApplyLanguage(code);
    FillLanguageList(code);
    SetTimer(kLicenseTimer, 10);
}

void CMainWindow::ApplyLanguage(const std::string& code) {
    const std::string used = GetLanguageManager().SupportedOrEnglish(code);
    GetLanguageManager().SetLanguage(used, FromUtf8(platform::SkinFolder()) + L"lang");
    ApplyTexts();
    GetInstallPublic()->SetLanguage(FromUtf8(used));
}

void CMainWindow::FillLanguageList(const std::string& currentCode) {
    auto* combo = static_cast<CComboUI*>(Find(L"Languagecombo"));
    if (!combo) {
        return;
    }
    const std::wstring current = FromUtf8(currentCode);
    const std::wstring firstItem = combo->GetCount() > 0 ? combo->GetItemAt(0)->GetText() : L"";
    const bool hasFirstItem = combo->GetCount() > 0;
    for (const auto& [displayName, code] : GetLanguageManager().Languages()) {
        if ((hasFirstItem && displayName == firstItem) || code.empty()) {
            continue;
        }
        auto item = std::make_unique<CListLabelElementUI>();
        item->SetText(displayName);
        item->SetUserData(code);
        if (code == current) {
            combo->AddAt(std::move(item), 0);
        } else {
            combo->Add(std::move(item));
        }
    }
}

void CMainWindow::HandleTimer(UINT id) {
    if (id != kLicenseTimer) {
        return;
    }
    LayoutLicenseLine();
    if (auto* combo = static_cast<CComboUI*>(Find(L"Languagecombo"))) {
        combo->SetInternVisible(true);
        combo->SelectItem(0, false);
    }
    KillTimer(kLicenseTimer);
}

void CMainWindow::LayoutLicenseLine() {
    paintManager.LayoutIfNeeded();
    if (!licenseRectsSaved) {
        for (const wchar_t* name : kLicenseParts) {
            const CControlUI* control = Find(name);
            licenseRects.push_back(control ? control->GetPos() : RECT{});
        }
        licenseRectsSaved = true;
    }
    const std::wstring language = GetInstallPublic()->GetLanguage();
    const auto moveTo = [&](const wchar_t* name, int slot) {
        if (CControlUI* control = Find(name)) {
            control->SetPos(licenseRects[slot]);
        }
    };
    if (language == L"ja") {
        // Japanese puts the accept text last: EULA, and, Privacy Policy, accept text.
        moveTo(L"LicenseClick", 0);
        moveTo(L"LicenseAnd", 1);
        moveTo(L"PrivacyClick", 2);
        moveTo(L"LicenseTps", 3);
        licenseOrder = LicenseOrder::Japanese;
    } else if (language == L"en") {
        for (int slot = 0; slot < 4; ++slot) {
            moveTo(kLicenseParts[slot], slot);
        }
        licenseOrder = LicenseOrder::Layout;
    }
    // Any other language keeps the order of the last arrangement; its words are measured
    // again so that they fit their labels.
    PlaceLicenseChain(licenseOrder);
}

void CMainWindow::PlaceLicenseChain(LicenseOrder order) {
    struct Part {
        const wchar_t* name;
        int font;
    };
    static constexpr Part kLayoutOrder[] = {{L"LicenseTps", kPlainFont},
                                            {L"LicenseClick", kLinkFont},
                                            {L"LicenseAnd", kPlainFont},
                                            {L"PrivacyClick", kLinkFont}};
    static constexpr Part kJapaneseOrder[] = {{L"LicenseClick", kLinkFont},
                                              {L"LicenseAnd", kPlainFont},
                                              {L"PrivacyClick", kLinkFont},
                                              {L"LicenseTps", kPlainFont}};
    const Part* parts = order == LicenseOrder::Japanese ? kJapaneseOrder : kLayoutOrder;
    for (int i = 0; i + 1 < 4; ++i) {
        if (Find(parts[i].name) && Find(parts[i + 1].name)) {
            PlaceAfter(parts[i].name, parts[i].font, parts[i + 1].name, parts[i + 1].font,
                       kLicenseGap, 0);
        }
    }
}

void CMainWindow::PlaceAfter(const wchar_t* a, int fontA, const wchar_t* b, int fontB, int gap,
                             int width) {
    CControlUI* first = Find(a);
    CControlUI* second = Find(b);
    if (!first || !second) {
        return;
    }
    RECT firstPos = first->GetPos();
    firstPos.right = firstPos.left + MeasureText(first->GetText(), fontA).cx + gap;
    first->SetPos(firstPos);
    RECT secondPos = second->GetPos();
    secondPos.left = firstPos.right;
    secondPos.right =
        secondPos.left + (width != 0 ? width : MeasureText(second->GetText(), fontB).cx) + gap;
    second->SetPos(secondPos);
}

SIZE CMainWindow::MeasureText(const std::wstring& text, int font) const {
    if (!paintManager.GetPaintWindow()) {
        return {};
    }
    TextLayout layout(paintManager.GetPaintDC(), const_cast<CPaintManagerUI*>(&paintManager), text,
                      font);
    return layout.Size();
}

void CMainWindow::Notify(TNotifyUI& msg) {
    if (msg.sType == L"windowinit") {
        PostMessage(kFirstFrameShown);
    } else if (msg.sType == L"click") {
        OnClick(msg.pSender->GetName(), msg.pSender);
    } else if (msg.sType == L"itemselect") {
        if (msg.pSender->GetName() == L"Languagecombo") {
            auto* combo = static_cast<CComboUI*>(msg.pSender);
            const int selected = combo->GetCurSel();
            CControlUI* item = selected >= 0 ? combo->GetItemAt(selected) : nullptr;
            ApplyLanguage(ToUtf8(item ? item->GetUserData() : combo->GetText()));
        }
        LayoutLicenseLine();
    }
}

void CMainWindow::OnClick(const std::wstring& name, CControlUI* sender) {
    CInstallPublic* state = GetInstallPublic();
    if (name == L"closebtn") {
        if (ConfirmQuit()) {
            installChosen = 0;
            state->SetResult(0);
            PostMessage(WM_CLOSE);
        }
    } else if (name == L"minbtn") {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"InstallNow") {
        ConfirmInstall();
    } else if (name == L"filepathbtn") {
        BrowseForFolder();
    } else if (name == L"CustomInstall") {
        ToggleCustomPanel();
    } else if (name == L"LicenseClick") {
        OpenLinkPage(state->GetLicenseLink());
    } else if (name == L"PrivacyClick") {
        OpenLinkPage(state->GetPrivacyLink());
    } else if (name == L"chkOption") {
        // "click" comes before the box changes: the new state is the opposite of today's.
        const bool checkedNow = !static_cast<CCheckBoxUI*>(sender)->GetCheck();
        if (CControlUI* install = Find(L"InstallNow")) {
            install->SetEnabled(checkedNow);
        }
    } else if (name == L"chkExperience") {
        state->SetExperienceOptIn(!static_cast<CCheckBoxUI*>(sender)->GetCheck());
    }
}

void CMainWindow::OpenLinkPage(const std::wstring& link) {
    const CInstallPublic* state = GetInstallPublic();
    openPage(ToUtf8(link + state->GetLanguage() + state->GetEditionVersion()));
}

void CMainWindow::ConfirmInstall() {
    CInstallPublic* state = GetInstallPublic();
    if (CControlUI* folderEdit = Find(L"filepathedit")) {
        std::wstring typed = TrimBlanks(folderEdit->GetText());
        if (typed.empty()) {
            typed = state->GetDefaultBaseDir();  // nothing typed: the usual place
        }
        const InstallFolderCheck check = PrepareInstallFolder(typed, state->GetDefaultDirName());
        if (check.refusal != FolderRefusal::None) {
            installer_log::Write("folder", "refused: " + check.cause);
            ShowFolderProblem(check.refusal);
            return;  // the window stays open with the user's text
        }
        HideFolderProblem();
        state->SetInstallPath(check.folder);
    }
    if (beforeInstall && !beforeInstall(GetHWND())) {
        installChosen = 0;
        Close(0);
        return;
    }
    installChosen = 1;
    const RECT rc = GetWindowRect();
    state->SetWindowPos({rc.left, rc.top});
    state->SetResult(1);
    Close(1);
}

std::wstring FolderRefusalText(FolderRefusal refusal) {
    switch (refusal) {
        case FolderRefusal::None:
            break;
        case FolderRefusal::Unpassable:
            return Translate(L"The folder name must not contain quotes or control characters.");
        case FolderRefusal::NotAbsolute:
            return Translate(L"Enter the full path of a folder, starting with /.");
        case FolderRefusal::NotAFolder:
            return Translate(L"A file is in the way: this path is not a folder.");
        case FolderRefusal::CannotCreate:
            return Translate(L"This folder cannot be created. Choose another one.");
        case FolderRefusal::NotWritable:
            return Translate(L"You may not write to this folder. Choose another one.");
    }
    return {};
}

// The line goes right under the folder field, which the custom panel shows; the panel grows
// by the line so that nothing it held before is pushed out of sight.
void CMainWindow::ShowFolderProblem(FolderRefusal refusal) {
    CControlUI* panel = Find(L"customHorizeontalLayout");
    if (panel && !panel->IsVisible()) {
        ToggleCustomPanel();
    }
    if (CControlUI* status = Find(L"FolderStatus")) {
        status->SetText(FolderRefusalText(refusal));
        if (!folderLineShown) {
            status->SetVisible(true);
            folderLineShown = true;
            if (panel) {
                panel->SetAttribute(L"maxheight",
                                    std::to_wstring(kCustomPanelHeight + kFolderLineHeight));
                ResizeWindowBy(kFolderLineHeight);
            }
        }
    }
    if (CControlUI* folderEdit = Find(L"filepathedit")) {
        folderEdit->SetBorderColor(kProblemBorder);
        folderEdit->SetFocus();
    }
}

void CMainWindow::HideFolderProblem() {
    if (!folderLineShown) {
        return;
    }
    folderLineShown = false;
    if (CControlUI* status = Find(L"FolderStatus")) {
        status->SetVisible(false);
    }
    if (CControlUI* folderEdit = Find(L"filepathedit")) {
        folderEdit->SetBorderColor(kFieldBorder);
    }
    if (CControlUI* panel = Find(L"customHorizeontalLayout")) {
        panel->SetAttribute(L"maxheight", std::to_wstring(kCustomPanelHeight));
        if (panel->IsVisible()) {
            ResizeWindowBy(-kFolderLineHeight);
        }
    }
}

void CMainWindow::BrowseForFolder() {
    CControlUI* folderEdit = Find(L"filepathedit");
    FolderBrowserLook look;
    look.layoutFile = L"FolderUI.xml";
    look.translate = [](const std::wstring& key) { return Translate(key); };
    const std::optional<std::wstring> chosen = DuiLib::BrowseForFolder(
        GetHWND(), Translate(L"Select the path:"), folderEdit ? folderEdit->GetText() : L"", look);
    if (chosen && !chosen->empty() && folderEdit) {
        folderEdit->SetText(ChosenInstallFolder(*chosen, GetInstallPublic()->GetDefaultDirName()));
    }
}

void CMainWindow::ToggleCustomPanel() {
    CControlUI* panel = Find(L"customHorizeontalLayout");
    if (!panel) {
        return;
    }
    if (panel->IsVisible()) {
        HideFolderProblem();  // goes with the panel it stands in
    }
    panel->SetVisible(!panel->IsVisible());
    ResizeWindowBy(panel->IsVisible() ? kCustomPanelHeight : -kCustomPanelHeight);
}

void CMainWindow::ResizeWindowBy(int heightChange) {
    const RECT rc = GetWindowRect();
    const int wanted = rc.Height() + heightCut + heightChange;
    SetWindowPos(0, 0, rc.Width(), wanted, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    heightCut = std::max(wanted - GetWindowRect().Height(), 0);
    if (CControlUI* background = Find(L"VerticalLayout_background")) {
        const CControlUI* panel = Find(L"customHorizeontalLayout");
        constexpr int kBigPictureHeight = kHeight + kCustomPanelHeight;
        if (!(panel && panel->IsVisible())) {
            background->SetBkImage(L"file='Main.png'");
        } else if (heightCut == 0 && wanted == kBigPictureHeight) {
            background->SetBkImage(L"file='Main_Big.png'");
        } else {
            // A screen too low for the grown window, or a panel grown by the folder's line:
            // the picture keeps its size (and loses, or adds below it, plain bottom) rather
            // than being squeezed or stretched out of line with the panel.
            background->SetBkImage(L"file='Main_Big.png' dest='0,0," + std::to_wstring(rc.Width()) +
                                   L"," + std::to_wstring(kBigPictureHeight) + L"'");
        }
    }
}

bool CMainWindow::ConfirmQuit() {
    CQuitDialog dialog;
    dialog.Run(GetHWND());
    return GetInstallPublic()->GetResult() == 1;
}
