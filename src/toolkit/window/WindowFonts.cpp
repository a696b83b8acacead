#include "toolkit/window/WindowFonts.h"

#include "toolkit/builder/LayoutPictures.h"

namespace DuiLib {

std::unique_ptr<FontWarmup> WarmWindowFonts(const std::vector<std::wstring>& layouts) {
    std::vector<TFontInfo> fonts;
    for (const std::wstring& layout : layouts) {
        for (TFontInfo& font : FontsOfLayout(layout)) {
            fonts.push_back(std::move(font));
        }
    }
    return std::make_unique<FontWarmup>(std::move(fonts));
}

}  // namespace DuiLib
