#pragma once

#include <string>

#include "download/DownloadInfo.h"
#include "toolkit/core/ContainerUI.h"

// The progress strip of the download window: one row built from "Download_SubUI.xml" whose
// five parts, by index, are the status line, the bar (answers "Progress"), the detail line
// (remaining time, or the installer's label), the speed and the percentage. A missing row
// or part is skipped. Only on the window's thread.
class CDownloadUI : public DuiLib::CContainerUI {
public:
    // Builds the row, gives it `rowName`, fills the initial content and appends it.
    void InitPanel(const std::wstring& rowName);
    void ShowProgress(const _tagDownloadInfo& record);
    // Back to waiting at the start of a phase: the detail and speed lines are hidden.
    void ResetPanel();
    // The status line only.
    void ShowWaiting();
};

// The download window's factory entry for the panel: a new CDownloadUI for the layout class
// "DownloadCtrl" (exact case), null for any other name.
DuiLib::CControlUI* CreateDownloadPanel(std::wstring_view className);
