#include "app/TextConversion.h"

#include <boost/locale/encoding_utf.hpp>
#include <iostream>

#include "platform/Utf8Text.h"

namespace {

template <typename To, typename From>
std::basic_string<To> ConvertStrict(std::basic_string_view<From> text) {
    try {
        return boost::locale::conv::utf_to_utf<To>(text.data(), text.data() + text.size(),
                                                   boost::locale::conv::stop);
    } catch (const boost::locale::conv::conversion_error& error) {
        std::cerr << error.what() << std::endl;
        return {};
    }
}

}  // namespace

std::string ToUtf8(std::wstring_view text) {
    return ConvertStrict<char>(text);
}

std::wstring FromUtf8(std::string_view bytes) {
    return ConvertStrict<wchar_t>(bytes);
}

std::string ToAnsi(std::wstring_view text) {
    return platform::NarrowText(text);
}

std::wstring FromAnsi(std::string_view bytes) {
    return platform::WideText(bytes);
}
