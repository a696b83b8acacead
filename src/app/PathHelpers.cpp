#include "app/PathHelpers.h"

namespace {

template <typename Char>
std::basic_string<Char> NameAfterLastSlash(std::basic_string_view<Char> text) {
    const auto slash = text.rfind(Char('/'));
    auto name = slash == std::basic_string_view<Char>::npos ? text : text.substr(slash + 1);
    const Char stops[] = {Char('?'), Char('&'), Char(0)};
    const auto stop = name.find_first_of(stops);
    if (stop != std::basic_string_view<Char>::npos) {
        name = name.substr(0, stop);
    }
    return std::basic_string<Char>(name);
}

}  // namespace

std::wstring FileNameOfPath(std::wstring_view path) {
    return NameAfterLastSlash(path);
}

std::wstring FileNameOfUrl(std::wstring_view url) {
    return NameAfterLastSlash(url);
}

std::string FileNameOfUrl(std::string_view url) {
    return NameAfterLastSlash(url);
}

std::wstring ParentFolder(std::wstring_view path) {
    const auto slash = path.rfind(L'/');
    if (slash == std::wstring_view::npos || slash == 0) {
        return {};
    }
    return std::wstring(path.substr(0, slash));
}

bool LastComponentEquals(std::wstring_view path, std::wstring_view name) {
    const auto slash = path.rfind(L'/');
    if (slash == std::wstring_view::npos || slash + 1 == path.size()) {
        return false;
    }
    return path.substr(slash + 1) == name;
}

std::wstring TrimTrailingSeparators(std::wstring_view path, wchar_t separator) {
    while (!path.empty() && path.back() == separator) {
        path.remove_suffix(1);
    }
    return std::wstring(path);
}
