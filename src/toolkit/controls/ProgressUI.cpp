#include "toolkit/controls/ProgressUI.h"

#include <cairo.h>

#include <algorithm>

#include "toolkit/core/AccessHooks.h"
#include "toolkit/core/AttributeValue.h"
#include "toolkit/render/RenderEngine.h"

namespace DuiLib {

std::wstring CProgressUI::GetClass() const {
    return L"ProgressUI";
}

CControlUI* CProgressUI::GetInterface(std::wstring_view name) {
    return name == L"Progress" ? this : CLabelUI::GetInterface(name);
}

void CProgressUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
    const AttributeValue attribute(*this, name, value);
    if (name == L"value") {
        attribute.Int([&](int v) { SetValue(v); });
    } else if (name == L"min") {
        attribute.Int([&](int v) { SetMinValue(v); });
    } else if (name == L"max") {
        attribute.Int([&](int v) { SetMaxValue(v); });
    } else if (name == L"forecolor") {
        attribute.Color(foreColor_);
    } else if (name == L"foreimage") {
        SetForeImage(value);
    } else if (name == L"horizontal") {
        attribute.Bool(horizontal_);
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CProgressUI::SetValue(int value) {
    value = std::clamp(value, min_, std::max(min_, max_));
    if (value != value_) {
        value_ = value;
        Invalidate();
        TellAccess(*this, AccessHint::Value);
    }
}

void CProgressUI::SetMinValue(int min) {
    min_ = min;
    SetValue(value_);
    Invalidate();
}

void CProgressUI::SetMaxValue(int max) {
    max_ = max;
    SetValue(value_);
    Invalidate();
}

void CProgressUI::SetForeImage(std::wstring_view description) {
    foreImage_ = ParseImageDesc(description);
    Invalidate();
}

void CProgressUI::PaintContent(cairo_t* dc) {
    const RECT& pos = GetPos();
    RECT filled = pos;
    if (max_ > min_) {
        double part = static_cast<double>(value_ - min_) / (max_ - min_);
        if (horizontal_) {
            filled.right = pos.left + static_cast<int>(pos.Width() * part);
        } else {
            filled.top = pos.bottom - static_cast<int>(pos.Height() * part);
        }
    }
    if (!filled.IsEmpty()) {
        cairo_save(dc);
        cairo_rectangle(dc, filled.left, filled.top, filled.Width(), filled.Height());
        cairo_clip(dc);
        if (foreImage_.picture) {
            CRenderEngine::DrawImage(dc, foreImage_, pos);
        } else {
            CRenderEngine::DrawColor(dc, pos, foreColor_);
        }
        cairo_restore(dc);
    }
    CLabelUI::PaintContent(dc);
}

}  // namespace DuiLib
