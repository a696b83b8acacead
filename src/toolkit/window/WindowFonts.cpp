#include "toolkit/window/WindowFonts.h"

#include "toolkit/builder/LayoutResources.h"
#include "toolkit/system/MessageQueue.h"

namespace DuiLib {

std::unique_ptr<FontWarmup> WarmWindowFonts(const std::vector<std::wstring>& layouts) {
    // The video system first, while the process has one thread: it reads the input method's
    // compose table a character at a time, and once a second thread exists every one of
    // those reads takes a lock, which makes the table several times slower to read (12 ms).
    detail::EnsureVideo();
    std::vector<TFontInfo> fonts;
    for (const std::wstring& layout : layouts) {
        for (TFontInfo& font : FontsOfLayout(layout)) {
            fonts.push_back(std::move(font));
        }
    }
    return std::make_unique<FontWarmup>(std::move(fonts));
}

}  // namespace DuiLib
