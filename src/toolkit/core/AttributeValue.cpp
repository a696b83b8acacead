#include "toolkit/core/AttributeValue.h"

#include "toolkit/base/Diagnostics.h"
#include "toolkit/base/Utf.h"
#include "toolkit/core/ControlUI.h"

namespace DuiLib {

void AttributeValue::ReportBad() const {
    ReportBadValue(DescribeControl(owner_), Narrow(name_), Narrow(value_));
}

std::string DescribeControl(const CControlUI& control) {
    return "<" + Narrow(control.GetClass()) + " name='" + Narrow(control.GetName()) + "'>";
}

}  // namespace DuiLib
