#include "toolkit/render/SkinDesc.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cwctype>
#include <map>
#include <mutex>

#include "toolkit/base/Diagnostics.h"
#include "toolkit/base/UiScale.h"
#include "toolkit/render/PngReader.h"
#include "platform/StepTimes.h"
#include "toolkit/base/Utf.h"

namespace DuiLib {

RECT RECT::Intersect(const RECT& other) const {
    RECT r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
           std::min(bottom, other.bottom)};
    if (r.IsEmpty()) {
        return {};
    }
    return r;
}

Picture::Picture(cairo_surface_t* surface, int pixelRatio)
    : surface_(surface), pixelRatio_(std::max(pixelRatio, 1)) {
    // Cairo then treats the picture as having its layout size: source rectangles and
    // placement stay in layout units, and on a display of the same ratio it is drawn pixel for
    // pixel.
    cairo_surface_set_device_scale(surface_, pixelRatio_, pixelRatio_);
}

Picture::~Picture() {
    cairo_surface_destroy(surface_);
}

int Picture::Width() const {
    return cairo_image_surface_get_width(surface_) / pixelRatio_;
}

int Picture::Height() const {
    return cairo_image_surface_get_height(surface_) / pixelRatio_;
}

namespace {

std::wstring_view Trim(std::wstring_view text) {
    while (!text.empty() && std::iswspace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::iswspace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::wstring& ResourceFolder() {
    static std::wstring folder;
    return folder;
}

}  // namespace

void SetResourceFolder(std::wstring_view folder) {
    ResourceFolder() = folder;
    if (!ResourceFolder().empty() && ResourceFolder().back() != L'/') {
        ResourceFolder() += L'/';
    }
}

const std::wstring& GetResourceFolder() {
    return ResourceFolder();
}

std::string DoubleSizeName(const std::string& path) {
    std::size_t dot = path.rfind('.');
    std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path + "@2x";
    }
    return path.substr(0, dot) + "@2x" + path.substr(dot);
}

PicturePtr LoadPicture(const std::wstring& file) {
    if (file.empty()) {
        return nullptr;
    }
    platform::step_times::Scope step("pictures");
    std::string path = Narrow(file);
    if (path.front() != '/') {
        path = Narrow(GetResourceFolder()) + path;
    }
    // Pictures are loaded on the window thread; the lock only keeps a test that builds on two
    // threads honest.
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<const Picture>> cache;
    std::lock_guard guard(lock);
    if (auto cached = cache[path].lock()) {
        return cached;
    }
    // On a display of twice the density or more, the skin's double-size art where it has it.
    int ratio = 1;
    cairo_surface_t* surface = nullptr;
    if (UiScale() >= 2.0) {
        surface = ReadPngFile(DoubleSizeName(path));
        ratio = surface ? 2 : 1;
    }
    if (!surface) {
        surface = ReadPngFile(path);
    }
    if (!surface) {
        ReportDiagnostic("cannot read picture '" + path + "'");
        return nullptr;
    }
    auto picture = std::make_shared<const Picture>(surface, ratio);
    cache[path] = picture;
    return picture;
}

ImageDesc ParseImageDesc(std::wstring_view text) {
    ImageDesc desc;
    desc.text = std::wstring(text);
    text = Trim(text);
    if (text.empty()) {
        return desc;
    }
    if (text.find(L'=') == std::wstring_view::npos) {
        desc.file = std::wstring(text);
    } else {
        // key='value' pairs; unknown keys are reported and skipped.
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t eq = text.find(L'=', at);
            if (eq == std::wstring_view::npos) {
                break;
            }
            std::wstring_view key = Trim(text.substr(at, eq - at));
            std::size_t open = text.find(L'\'', eq);
            std::size_t close = open == std::wstring_view::npos ? open : text.find(L'\'', open + 1);
            if (close == std::wstring_view::npos) {
                ReportDiagnostic("unterminated value in picture '" + Narrow(text) + "'");
                break;
            }
            std::wstring_view value = text.substr(open + 1, close - open - 1);
            if (key == L"file" || key == L"res") {
                desc.file = std::wstring(value);
            } else if (key == L"source") {
                desc.source = ParseRect(value);
            } else if (key == L"dest") {
                desc.dest = ParseRect(value);
            } else if (key == L"corner") {
                desc.corner = ParseRect(value).value_or(RECT{});
            } else if (key == L"fade") {
                desc.fade = std::clamp(ParseInt(value).value_or(255), 0, 255);
            } else {
                ReportDiagnostic("unknown picture key '" + Narrow(key) + "'");
            }
            at = close + 1;
        }
    }
    desc.picture = LoadPicture(desc.file);
    return desc;
}

std::optional<int> ParseInt(std::wstring_view text) {
    text = Trim(text);
    if (text.empty()) {
        return std::nullopt;
    }
    bool negative = text.front() == L'-';
    if (negative) {
        text.remove_prefix(1);
    }
    // Nothing in a window needs more than a million; larger numbers are refused so that sums
    // of sizes never overflow.
    if (text.empty() || text.size() > 7) {
        return std::nullopt;
    }
    int value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return std::nullopt;
        }
        value = value * 10 + (c - L'0');
    }
    if (value > 1'000'000) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

namespace {

// Comma-separated integers; nullopt unless exactly `count` of them.
template <std::size_t N>
std::optional<std::array<int, N>> ParseInts(std::wstring_view text) {
    std::array<int, N> values{};
    std::size_t index = 0;
    while (true) {
        std::size_t comma = text.find(L',');
        if (index == N) {
            return std::nullopt;
        }
        auto value = ParseInt(text.substr(0, comma));
        if (!value) {
            return std::nullopt;
        }
        values[index++] = *value;
        if (comma == std::wstring_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    if (index != N) {
        return std::nullopt;
    }
    return values;
}

}  // namespace

std::optional<RECT> ParseRect(std::wstring_view text) {
    auto v = ParseInts<4>(text);
    if (!v) {
        return std::nullopt;
    }
    return RECT{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

std::optional<SIZE> ParseSize(std::wstring_view text) {
    auto v = ParseInts<2>(text);
    if (!v) {
        return std::nullopt;
    }
    return SIZE{(*v)[0], (*v)[1]};
}

std::optional<bool> ParseBool(std::wstring_view text) {
    text = Trim(text);
    if (text == L"true") {
        return true;
    }
    if (text == L"false") {
        return false;
    }
    return std::nullopt;
}

std::optional<DWORDCOLOR> ParseColor(std::wstring_view text) {
    text = Trim(text);
    if (text.starts_with(L"#")) {
        text.remove_prefix(1);
    } else if (text.starts_with(L"0x") || text.starts_with(L"0X")) {
        text.remove_prefix(2);
    } else {
        return std::nullopt;
    }
    if (text.size() != 6 && text.size() != 8) {
        return std::nullopt;
    }
    DWORDCOLOR value = 0;
    for (wchar_t c : text) {
        int digit;
        if (c >= L'0' && c <= L'9') {
            digit = c - L'0';
        } else if (c >= L'a' && c <= L'f') {
            digit = c - L'a' + 10;
        } else if (c >= L'A' && c <= L'F') {
            digit = c - L'A' + 10;
        } else {
            return std::nullopt;
        }
        value = (value << 4) | static_cast<DWORDCOLOR>(digit);
    }
    if (text.size() == 6) {
        value |= 0xFF000000u;
    }
    return value;
}

}  // namespace DuiLib
