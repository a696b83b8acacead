#pragma once

#include "toolkit/controls/LabelUI.h"

namespace DuiLib {

// A bar filled in proportion to its value between min and max.
class CProgressUI : public CLabelUI {
public:
    std::wstring GetClass() const override;
    CControlUI* GetInterface(std::wstring_view name) override;
    void SetAttribute(std::wstring_view name, std::wstring_view value) override;

    int GetValue() const { return value_; }
    // Clamped to [min, max].
    void SetValue(int value);
    int GetMinValue() const { return min_; }
    int GetMaxValue() const { return max_; }
    void SetMinValue(int min);
    void SetMaxValue(int max);
    void SetForeImage(std::wstring_view description);

protected:
    void PaintContent(cairo_t* dc) override;

private:
    int value_ = 0;
    int min_ = 0;
    int max_ = 100;
    bool horizontal_ = true;
    DWORDCOLOR foreColor_ = 0xFF2D7DF6;
    ImageDesc foreImage_;
};

}  // namespace DuiLib
