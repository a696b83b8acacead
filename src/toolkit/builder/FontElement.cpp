#include "toolkit/builder/FontElement.h"

#include <algorithm>

#include "toolkit/base/Utf.h"

namespace DuiLib {

TFontInfo FontOfElement(const pugi::xml_node& node) {
    TFontInfo font;
    if (const char* family = node.attribute("name").value(); *family) {
        font.family = family;
    }
    font.size = std::clamp(ParseInt(Widen(node.attribute("size").value())).value_or(12), 1, 512);
    font.bold = node.attribute("bold").as_bool();
    font.italic = node.attribute("italic").as_bool();
    font.underline = node.attribute("underline").as_bool();
    return font;
}

int FontIdOf(const pugi::xml_node& node, int& next) {
    const int id = node.attribute("id") ? std::clamp(node.attribute("id").as_int(), 0, 1 << 16)
                                        : next;
    next = std::max(next, id + 1);
    return id;
}

}  // namespace DuiLib
