#include "ui/BaseImpi.h"

#include "app/LanguageManager.h"

void ApplyTexts(const DuiLib::CPaintManagerUI& paintManager,
                const std::vector<std::wstring>& names) {
    for (const std::wstring& name : names) {
        if (DuiLib::CControlUI* control = paintManager.FindControl(name)) {
            control->SetText(Translate(control->GetUserData()));
        }
    }
}

void TranslateToolTips(DuiLib::CPaintManagerUI& paintManager) {
    paintManager.SetToolTipTranslator([](const std::wstring& key) { return Translate(key); });
}
