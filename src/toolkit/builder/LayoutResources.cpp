#include "toolkit/builder/LayoutResources.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <pugixml.hpp>

#include "toolkit/base/Utf.h"
#include "toolkit/builder/FontElement.h"
#include "toolkit/core/AttributeList.h"
#include "toolkit/core/PaintManagerUI.h"

namespace DuiLib {

namespace {

// The file of one picture attribute's value, as the picture parser reads it; empty for none.
std::string FileOfPictureValue(std::string_view value) {
    if (value.find('=') == std::string_view::npos) {
        const auto first = value.find_first_not_of(" \t\r\n");
        const auto last = value.find_last_not_of(" \t\r\n");
        return first == std::string_view::npos ? std::string()
                                               : std::string(value.substr(first, last - first + 1));
    }
    for (std::string_view key : {"file='", "res='"}) {
        const auto at = value.find(key);
        if (at == std::string_view::npos) {
            continue;
        }
        const auto open = at + key.size();
        const auto close = value.find('\'', open);
        if (close != std::string_view::npos) {
            return std::string(value.substr(open, close - open));
        }
    }
    return {};
}

// Two attribute names alike but for the case of their letters.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20);
           });
}

bool IsPictureAttribute(std::string_view name) {
    constexpr std::string_view kSuffix = "image";
    return name.size() >= kSuffix.size() &&
           SameName(name.substr(name.size() - kSuffix.size()), kSuffix);
}

// Picture attributes of a kind of control's defaults, with the file each names.
using DefaultPictures = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

// Whether the element sets the attribute itself.
bool HasAttribute(const pugi::xml_node& node, std::string_view name) {
    const auto attributes = node.attributes();
    return std::any_of(
        attributes.begin(), attributes.end(),
        [name](const pugi::xml_attribute& own) { return SameName(own.name(), name); });
}

bool LoadLayout(std::wstring_view layoutFile, pugi::xml_document& document) {
    std::string path = Narrow(layoutFile);
    if (path.empty() || path.front() != '/') {
        path = Narrow(CPaintManagerUI::GetResourcePath()) + path;
    }
    return static_cast<bool>(document.load_file(path.c_str()));
}

}  // namespace

std::vector<std::wstring> PicturesOfLayout(std::wstring_view layoutFile) {
    pugi::xml_document document;
    if (!LoadLayout(layoutFile, document)) {
        return {};
    }
    // What each kind of control draws by default (a `Default` element's attribute list), by
    // picture attribute: a control of that kind draws it unless it names its own.
    DefaultPictures defaults;
    for (const pugi::xml_node& node : document.document_element().children("Default")) {
        auto& pictures = defaults[node.attribute("name").value()];
        ForEachListedAttribute(Widen(node.attribute("value").value()),
                               [&pictures](std::wstring_view name, std::wstring_view value) {
                                   std::string attribute = Narrow(name);
                                   if (IsPictureAttribute(attribute)) {
                                       pictures.emplace_back(std::move(attribute),
                                                             FileOfPictureValue(Narrow(value)));
                                   }
                               });
    }
    struct Collector : pugi::xml_tree_walker {
        const DefaultPictures* defaults = nullptr;
        std::vector<std::wstring> files;
        void Add(const std::string& name) {
            const std::wstring file = Widen(name);
            if (!file.empty() && std::find(files.begin(), files.end(), file) == files.end()) {
                files.push_back(file);
            }
        }
        bool for_each(pugi::xml_node& node) override {
            if (const auto kind = defaults->find(node.name()); kind != defaults->end()) {
                for (const auto& [attribute, file] : kind->second) {
                    if (!HasAttribute(node, attribute)) {
                        Add(file);
                    }
                }
            }
            for (const pugi::xml_attribute& attribute : node.attributes()) {
                if (IsPictureAttribute(attribute.name())) {
                    Add(FileOfPictureValue(attribute.value()));
                }
            }
            return true;
        }
    } collector;
    collector.defaults = &defaults;
    document.traverse(collector);
    return std::move(collector.files);
}

std::vector<TFontInfo> FontsOfLayout(std::wstring_view layoutFile) {
    pugi::xml_document document;
    if (!LoadLayout(layoutFile, document)) {
        return {};
    }
    // Numbered as the builder numbers them.
    std::map<int, TFontInfo> declared;
    std::optional<int> defaultId;
    int next = 0;
    for (const pugi::xml_node& node : document.document_element().children("Font")) {
        const int id = FontIdOf(node, next);
        declared[id] = FontOfElement(node);
        if (node.attribute("default").as_bool()) {
            defaultId = id;
        }
    }
    std::vector<TFontInfo> fonts;
    // The underlined font draws with the plain one's: one entry for both.
    const auto add = [&fonts](const TFontInfo& font) {
        const bool known = std::any_of(fonts.begin(), fonts.end(), [&font](const TFontInfo& f) {
            return f.family == font.family && f.size == font.size && f.bold == font.bold &&
                   f.italic == font.italic;
        });
        if (!known) {
            fonts.push_back(font);
        }
    };
    if (defaultId) {
        add(declared[*defaultId]);
    }
    // A name that is no declared font draws with the default one, listed already.
    const auto addNamed = [&declared, &add](std::wstring_view value) {
        if (const std::optional<int> id = ParseInt(value)) {
            if (const auto found = declared.find(*id); found != declared.end()) {
                add(found->second);
            }
        }
    };
    struct Collector : pugi::xml_tree_walker {
        std::function<void(std::wstring_view)> named;
        bool for_each(pugi::xml_node& node) override {
            const std::string_view element = node.name();
            if (element == "Font") {
                return true;
            }
            if (element == "Default") {
                ForEachListedAttribute(Widen(node.attribute("value").value()),
                                       [this](std::wstring_view name, std::wstring_view value) {
                                           if (name == L"font") {
                                               named(value);
                                           }
                                       });
                return true;
            }
            if (const pugi::xml_attribute font = node.attribute("font")) {
                named(Widen(font.value()));
            }
            return true;
        }
    } collector;
    collector.named = addNamed;
    document.traverse(collector);
    return fonts;
}

}  // namespace DuiLib
