#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "toolkit/core/ControlUI.h"

namespace DuiLib {

class CPaintManagerUI;

// Supplies the controls of classes the toolkit does not know, by the element name of the
// layout; null when it does not know the name either.
class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    virtual CControlUI* CreateControl(std::wstring_view className) = 0;
};

// Builds a control tree from a layout (docs/toolkit-layout.md).
class CDialogBuilder {
public:
    // `xml` is a file name relative to the resource path (or absolute), or the XML text
    // itself when it starts with "<". With a paint manager, the <Window> settings (size,
    // caption, fonts, defaults) go to it and the tree is tied to it. Null, with the reason on
    // standard error and in GetLastErrorText, when nothing could be built.
    std::unique_ptr<CControlUI> Create(std::wstring_view xml,
                                       IDialogBuilderCallback* callback = nullptr,
                                       CPaintManagerUI* manager = nullptr);

    const std::string& GetLastErrorText() const { return lastError_; }

private:
    std::string lastError_;
};

}  // namespace DuiLib
