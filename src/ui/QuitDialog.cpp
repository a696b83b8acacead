#include "ui/QuitDialog.h"

CQuitDialog::CQuitDialog()
    : CConfirmDialog(L"CQuitDialog", L"CQuitDialog", L"QuitUI.xml", L"file='inquiry.png'",
                     /*pictureFirst=*/false) {}
