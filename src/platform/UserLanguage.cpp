#include "platform/UserLanguage.h"

#include <cstdlib>

namespace platform {

std::string UserLanguageCode() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) {
            continue;
        }
        const std::string locale = value;
        if (locale == "C" || locale == "POSIX" || locale.starts_with("C.")) {
            return "en";
        }
        std::string code;
        for (char c : locale) {
            if (c == '_' || c == '.' || c == '@' || c == '-') {
                break;
            }
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            if (c < 'a' || c > 'z' || code.size() == 8) {
                return {};
            }
            code += c;
        }
        return code;
    }
    return {};
}

}  // namespace platform
