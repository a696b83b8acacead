#include "toolkit/builder/DialogBuilder.h"

#include <functional>
#include <map>
#include <pugixml.hpp>

#include "toolkit/base/Diagnostics.h"
#include "toolkit/base/Utf.h"
#include "toolkit/builder/FontElement.h"
#include "toolkit/controls/ButtonUI.h"
#include "toolkit/controls/ComboUI.h"
#include "toolkit/controls/EditUI.h"
#include "toolkit/controls/LabelUI.h"
#include "toolkit/controls/ListUI.h"
#include "toolkit/controls/OptionUI.h"
#include "toolkit/controls/ProgressUI.h"
#include "toolkit/core/ContainerUI.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/layout/HorizontalLayoutUI.h"
#include "toolkit/layout/VerticalLayoutUI.h"

namespace DuiLib {

namespace {

// Deeper trees than any window needs are refused, so a hostile file cannot exhaust the
// stack while building or destroying.
constexpr int kMaxDepth = 64;

std::unique_ptr<CControlUI> CreateKnownControl(std::wstring_view tag) {
    static const std::map<std::wstring_view, std::function<CControlUI*()>> factories = {
        {L"Control", [] { return new CControlUI; }},
        {L"Container", [] { return new CContainerUI; }},
        {L"VerticalLayout", [] { return new CVerticalLayoutUI; }},
        {L"HorizontalLayout", [] { return new CHorizontalLayoutUI; }},
        {L"Label", [] { return new CLabelUI; }},
        {L"Text", [] { return new CTextUI; }},
        {L"Button", [] { return new CButtonUI; }},
        {L"Option", [] { return new COptionUI; }},
        {L"CheckBox", [] { return new CCheckBoxUI; }},
        {L"Combo", [] { return new CComboUI; }},
        {L"ListLabelElement", [] { return new CListLabelElementUI; }},
        {L"List", [] { return new CListUI; }},
        {L"Edit", [] { return new CEditUI; }},
        {L"Progress", [] { return new CProgressUI; }},
    };
    auto found = factories.find(tag);
    return found == factories.end() ? nullptr : std::unique_ptr<CControlUI>(found->second());
}

class Builder {
public:
    Builder(IDialogBuilderCallback* callback, CPaintManagerUI* manager)
        : callback_(callback), manager_(manager) {}

    std::unique_ptr<CControlUI> Build(const pugi::xml_node& node, int depth) {
        std::wstring tag = Widen(node.name());
        if (depth > kMaxDepth) {
            ReportDiagnostic("layout nested deeper than " + std::to_string(kMaxDepth) +
                             " levels at <" + node.name() + ">; skipped");
            return nullptr;
        }
        std::unique_ptr<CControlUI> control = CreateKnownControl(tag);
        if (!control && callback_) {
            control.reset(callback_->CreateControl(tag));
        }
        if (!control) {
            ReportDiagnostic(std::string("unknown control class <") + node.name() + ">; skipped");
            return nullptr;
        }
        if (manager_) {
            control->ApplyAttributeList(manager_->GetDefaultAttributeList(tag));
        }
        for (const pugi::xml_attribute& attr : node.attributes()) {
            control->SetAttribute(Widen(attr.name()), Widen(attr.value()));
        }
        auto* container = dynamic_cast<CContainerUI*>(control.get());
        for (const pugi::xml_node& child : node.children()) {
            if (child.type() != pugi::node_element) {
                continue;
            }
            if (!container) {
                ReportDiagnostic(std::string("<") + node.name() + "> holds no controls; <" +
                                 child.name() + "> skipped");
                continue;
            }
            if (auto built = Build(child, depth + 1)) {
                container->Add(std::move(built));
            }
        }
        return control;
    }

    void ApplyWindow(const pugi::xml_node& window) {
        for (const pugi::xml_attribute& attr : window.attributes()) {
            std::string_view name = attr.name();
            std::wstring value = Widen(attr.value());
            bool ok = true;
            if (name == "size") {
                auto size = ParseSize(value);
                ok = size.has_value();
                if (ok && manager_) {
                    manager_->SetInitSize(size->cx, size->cy);
                }
            } else if (name == "caption") {
                auto rc = ParseRect(value);
                ok = rc.has_value();
                if (ok && manager_) {
                    manager_->SetCaptionRect(*rc);
                }
            } else if (name == "roundcorner") {
                auto size = ParseSize(value);
                ok = size.has_value();
                if (ok && manager_) {
                    manager_->SetRoundCorner(size->cx, size->cy);
                }
            } else if (name == "mininfo" || name == "maxinfo") {
                auto size = ParseSize(value);
                ok = size.has_value();
                if (ok && manager_) {
                    name == "mininfo" ? manager_->SetMinInfo(size->cx, size->cy)
                                      : manager_->SetMaxInfo(size->cx, size->cy);
                }
            } else if (name == "bkcolor" || name == "focuscolor") {
                auto color = ParseColor(value);
                ok = color.has_value();
                if (ok && manager_) {
                    name == "bkcolor" ? manager_->SetBackgroundColor(*color)
                                      : manager_->SetFocusColor(*color);
                }
            } else {
                ReportUnknownAttribute("<Window>", name);
                continue;
            }
            if (!ok) {
                ReportBadValue("<Window>", name, attr.value());
            }
        }
    }

    void AddFont(const pugi::xml_node& node) {
        const TFontInfo font = FontOfElement(node);
        const int id = FontIdOf(node, nextFont_);
        if (manager_) {
            manager_->AddFont(id, font, node.attribute("default").as_bool());
        }
    }

    void AddDefault(const pugi::xml_node& node) {
        if (manager_) {
            manager_->AddDefaultAttributeList(Widen(node.attribute("name").value()),
                                              Widen(node.attribute("value").value()));
        }
    }

private:
    IDialogBuilderCallback* callback_;
    CPaintManagerUI* manager_;
    int nextFont_ = 0;
};

}  // namespace

std::unique_ptr<CControlUI> CDialogBuilder::Create(std::wstring_view xml,
                                                   IDialogBuilderCallback* callback,
                                                   CPaintManagerUI* manager) {
    lastError_.clear();
    pugi::xml_document document;
    pugi::xml_parse_result parsed;
    std::string source;
    if (!xml.empty() && xml.front() == L'<') {
        source = "layout text";
        std::string text = Narrow(xml);
        parsed = document.load_buffer(text.data(), text.size());
    } else {
        source = Narrow(xml);
        if (source.empty() || source.front() != '/') {
            source = Narrow(CPaintManagerUI::GetResourcePath()) + source;
        }
        parsed = document.load_file(source.c_str());
    }
    auto fail = [&](const std::string& why) -> std::unique_ptr<CControlUI> {
        ReportDiagnostic(source + ": " + why);
        lastError_ = "toolkit: " + source + ": " + why;
        return nullptr;
    };
    if (!parsed) {
        return fail(std::string(parsed.description()) + " at offset " +
                    std::to_string(parsed.offset));
    }
    pugi::xml_node root = document.document_element();
    if (!root) {
        return fail("no root element");
    }
    Builder builder(callback, manager);
    if (std::string_view(root.name()) != "Window") {
        auto control = builder.Build(root, 0);
        return control ? std::move(control) : fail("nothing could be built");
    }
    builder.ApplyWindow(root);
    std::unique_ptr<CControlUI> control;
    for (const pugi::xml_node& child : root.children()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        std::string_view name = child.name();
        if (name == "Font") {
            builder.AddFont(child);
        } else if (name == "Default") {
            builder.AddDefault(child);
        } else if (control) {
            ReportDiagnostic("<Window> holds one root control; <" + std::string(name) +
                             "> skipped");
        } else {
            control = builder.Build(child, 1);
        }
    }
    return control ? std::move(control) : fail("no root control");
}

}  // namespace DuiLib
