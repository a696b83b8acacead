#include "ui/CloseDialog.h"

CCloseDialog::CCloseDialog()
    : CConfirmDialog(L"CloseDialog", L"CCloseDialog", L"CloseUI.xml", L"file='inquiry.png'",
                     /*pictureFirst=*/false) {}
