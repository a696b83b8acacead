#pragma once

#include "ui/ConfirmDialog.h"

// Asks before the main window is left: "Quitbtn" (1) leaves, the others stay.
class CQuitDialog : public CConfirmDialog {
public:
    CQuitDialog();
};
