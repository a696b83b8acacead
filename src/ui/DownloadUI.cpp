#include "ui/DownloadUI.h"

#include <cmath>
#include <cstdio>

#include "app/LanguageManager.h"
#include "app/TextConversion.h"
#include "toolkit/builder/DialogBuilder.h"
#include "toolkit/controls/ProgressUI.h"

using namespace DuiLib;

namespace {

enum Part { kStatus = 0, kBar = 1, kDetail = 2, kSpeed = 3, kPercent = 4 };

// An installer's label is longer than a remaining time: the detail line grows by this much
// the first time it carries one.
constexpr int kDetailWidening = 100;

CControlUI* PartOf(CDownloadUI& panel, Part part) {
    auto* row = panel.GetCount() > 0
                    ? static_cast<CContainerUI*>(panel.GetItemAt(0)->GetInterface(L"Container"))
                    : nullptr;
    return row ? row->GetItemAt(part) : nullptr;
}

void SetPartText(CDownloadUI& panel, Part part, const std::wstring& text) {
    if (CControlUI* control = PartOf(panel, part)) {
        control->SetText(text);
    }
}

void SetPartVisible(CDownloadUI& panel, Part part, bool visible) {
    if (CControlUI* control = PartOf(panel, part)) {
        control->SetVisible(visible);
    }
}

void SetBar(CDownloadUI& panel, int value) {
    if (CControlUI* control = PartOf(panel, kBar)) {
        if (auto* bar = static_cast<CProgressUI*>(control->GetInterface(L"Progress"))) {
            bar->SetValue(value);
        }
    }
}

// Where the control is placed, also while hidden and before any layout ran: a float part's
// own rectangle counts from its row.
RECT PlacedRect(const CControlUI& control) {
    if (!control.IsFloat()) {
        return control.GetPos();
    }
    const RECT origin = control.GetParent() ? control.GetParent()->GetPos() : RECT{};
    return control.GetFloatPos().Offset(origin.left, origin.top);
}

// Whole percent, truncated toward zero. A record outside 0..100 (or not a number) would make
// the conversion undefined, so it is held to that range.
int WholePercent(double percent) {
    if (!std::isfinite(percent) || percent <= 0.0) {
        return 0;
    }
    return percent >= 100.0 ? 100 : static_cast<int>(percent);
}

std::wstring PercentText(int percent) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%d%%", percent);
    return text;
}

}  // namespace

void CDownloadUI::InitPanel(const std::wstring& rowName) {
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> row = builder.Create(L"Download_SubUI.xml");
    if (!row) {
        return;
    }
    row->SetName(rowName);
    auto* parts = static_cast<CContainerUI*>(row->GetInterface(L"Container"));
    Add(std::move(row));
    if (!parts) {
        return;
    }
    SetPartText(*this, kStatus, Translate(L"Downloading..."));
    SetBar(*this, 0);
    wchar_t zeroTime[16];
    std::swprintf(zeroTime, 16, L"%02d:%02d:%02d", 0, 0, 0);
    SetPartText(*this, kDetail, zeroTime);
    SetPartText(*this, kSpeed, L"0KB/s");
    SetPartText(*this, kPercent, PercentText(0));
}

void CDownloadUI::ShowProgress(const _tagDownloadInfo& record) {
    const int percent = WholePercent(record.percent);
    SetBar(*this, percent);
    SetPartText(
        *this, kStatus,
        Translate(record.phase == kPhaseDownloading ? L"Downloading..." : L"Installing..."));
    if (record.label.empty()) {
        SetPartText(*this, kDetail, FromUtf8(record.remainingText));
    } else if (CControlUI* detail = PartOf(*this, kDetail)) {
        if (!detail->IsVisible()) {
            RECT pos = PlacedRect(*detail);
            pos.right += kDetailWidening;
            detail->SetPos(pos);
            detail->SetVisible(true);
        }
        detail->SetText(record.label);
    }
    SetPartText(*this, kSpeed, FromUtf8(record.speedText));
    SetPartText(*this, kPercent, PercentText(percent));
}

void CDownloadUI::ResetPanel() {
    ShowWaiting();
    SetBar(*this, 0);
    SetPartVisible(*this, kDetail, false);
    SetPartVisible(*this, kSpeed, false);
    SetPartText(*this, kPercent, PercentText(0));
}

void CDownloadUI::ShowWaiting() {
    SetPartText(*this, kStatus, Translate(L"Please wait a moment..."));
}

CControlUI* CreateDownloadPanel(std::wstring_view className) {
    return className == L"DownloadCtrl" ? new CDownloadUI() : nullptr;
}
