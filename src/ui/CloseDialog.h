#pragma once

#include "ui/ConfirmDialog.h"

// Asks before the download window's finished page is closed: "Quitbtn" (1) ends the
// program, "Cancelbtn" (2) starts the installed product first, "closebtn" (0) stays.
class CCloseDialog : public CConfirmDialog {
public:
    CCloseDialog();
};
