#include "platform/Utf8Text.h"

#include <boost/locale/encoding_utf.hpp>

namespace platform {

std::string NarrowText(std::wstring_view text) {
    return boost::locale::conv::utf_to_utf<char>(text.data(), text.data() + text.size(),
                                                 boost::locale::conv::skip);
}

std::wstring WideText(std::string_view bytes) {
    return boost::locale::conv::utf_to_utf<wchar_t>(bytes.data(), bytes.data() + bytes.size(),
                                                    boost::locale::conv::skip);
}

}  // namespace platform
