#pragma once

#include "ui/ConfirmDialog.h"

// Asks whether to go on although an earlier installation exists (its uninstaller runs
// first): only "Quitbtn" (1) goes on.
class CInstallCheckDialog : public CConfirmDialog {
public:
    CInstallCheckDialog();
};
