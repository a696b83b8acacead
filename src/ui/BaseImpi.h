#pragma once

#include <string>
#include <vector>

#include "toolkit/core/PaintManagerUI.h"

// Puts the translation of each listed control's message id (its layout user data) into the
// control's text, in the order of `names`. Names without a control are skipped.
void ApplyTexts(const DuiLib::CPaintManagerUI& paintManager,
                const std::vector<std::wstring>& names);

// Tooltips of the window's controls show in the chosen language (their layout text is the key).
void TranslateToolTips(DuiLib::CPaintManagerUI& paintManager);

// The localized texts of a window that owns its paint manager (the main and download windows).
// The window fills `textControls` in its constructor.
class CBaseImpi {
public:
    void ApplyTexts() { ::ApplyTexts(paintManager, textControls); }

protected:
    CBaseImpi() { TranslateToolTips(paintManager); }
    ~CBaseImpi() = default;

    std::vector<std::wstring> textControls;
    DuiLib::CPaintManagerUI paintManager;
};

// The same for a dialog, whose paint manager belongs to its toolkit base.
class CBaseImpiEx {
public:
    void ApplyTexts() { ::ApplyTexts(paintManager, textControls); }

protected:
    explicit CBaseImpiEx(DuiLib::CPaintManagerUI& manager) : paintManager(manager) {
        TranslateToolTips(paintManager);
    }
    ~CBaseImpiEx() = default;

    std::vector<std::wstring> textControls;
    DuiLib::CPaintManagerUI& paintManager;
};
