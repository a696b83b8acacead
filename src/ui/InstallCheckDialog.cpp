#include "ui/InstallCheckDialog.h"

CInstallCheckDialog::CInstallCheckDialog()
    : CConfirmDialog(L"CInstallCheckDialog", L"CInstallCheckDialog", L"InstallCheckUI.xml",
                     L"file='Sigh.png'",
                     /*pictureFirst=*/true) {}
