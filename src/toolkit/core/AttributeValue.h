#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "toolkit/render/SkinDesc.h"

namespace DuiLib {

class CControlUI;

// One layout attribute as a control's SetAttribute reads it. Each reader parses the value
// and hands it to a target (a variable, or a callable taking the parsed value); a value that
// does not parse leaves the target untouched and is reported once, naming the control, its
// attribute and the text it was given.
class AttributeValue {
public:
    AttributeValue(const CControlUI& owner, std::wstring_view name, std::wstring_view value)
        : owner_(owner), name_(name), value_(value) {}

    std::wstring_view Name() const { return name_; }

    template <typename Target>
    void Color(Target&& target) const {
        Deliver(ParseColor(value_), target);
    }
    template <typename Target>
    void Rect(Target&& target) const {
        Deliver(ParseRect(value_), target);
    }
    template <typename Target>
    void Size(Target&& target) const {
        Deliver(ParseSize(value_), target);
    }
    template <typename Target>
    void Int(Target&& target) const {
        Deliver(ParseInt(value_), target);
    }
    template <typename Target>
    void Bool(Target&& target) const {
        Deliver(ParseBool(value_), target);
    }

    // For values checked by hand (a word from a fixed set).
    void ReportBad() const;

private:
    template <typename T, typename Target>
    void Deliver(const std::optional<T>& parsed, Target& target) const {
        if (!parsed) {
            ReportBad();
        } else if constexpr (std::is_invocable_v<Target&, const T&>) {
            target(*parsed);
        } else {
            target = *parsed;
        }
    }

    const CControlUI& owner_;
    std::wstring_view name_;
    std::wstring_view value_;
};

// "<ComboUI name='lang'>": how reports name a control.
std::string DescribeControl(const CControlUI& control);

}  // namespace DuiLib
