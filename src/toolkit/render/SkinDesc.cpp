#include "toolkit/render/SkinDesc.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cwctype>
#include <map>
#include <mutex>
#include <utility>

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

struct Picture::Reading {
    std::string path;
    std::atomic<bool> read{false};
    std::mutex lock;
    std::condition_variable done;
};

Picture::Picture(cairo_surface_t* surface, int pixelRatio) {
    SetSurface(surface, pixelRatio);
}

Picture::Picture() : reading_(std::make_unique<Reading>()) {}

Picture::~Picture() {
    if (surface_) {
        cairo_surface_destroy(surface_);
    }
}

void Picture::SetSurface(cairo_surface_t* surface, int pixelRatio) {
    surface_ = surface;
    pixelRatio_ = std::max(pixelRatio, 1);
    // Cairo then treats the picture as having its layout size: source rectangles and
    // placement stay in layout units, and on a display of the same ratio it is drawn pixel for
    // pixel.
    if (surface_) {
        cairo_surface_set_device_scale(surface_, pixelRatio_, pixelRatio_);
    }
}

void Picture::WaitUntilRead() const {
    if (!reading_ || reading_->read.load(std::memory_order_acquire)) {
        return;
    }
    std::unique_lock guard(reading_->lock);
    reading_->done.wait(guard, [this] { return reading_->read.load(std::memory_order_acquire); });
}

cairo_surface_t* Picture::Surface() const {
    WaitUntilRead();
    return surface_;
}

int Picture::PixelRatio() const {
    WaitUntilRead();
    return pixelRatio_;
}

int Picture::Width() const {
    WaitUntilRead();
    return surface_ ? cairo_image_surface_get_width(surface_) / pixelRatio_ : 0;
}

int Picture::Height() const {
    WaitUntilRead();
    return surface_ ? cairo_image_surface_get_height(surface_) / pixelRatio_ : 0;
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

namespace {

struct PictureCache {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<const Picture>> entries;
};

// Pictures are read on the window thread and by threads reading a window's pictures ahead.
PictureCache& Cache() {
    static PictureCache cache;
    return cache;
}

std::string PicturePath(const std::wstring& file) {
    std::string path = Narrow(file);
    if (path.front() != '/') {
        path = Narrow(GetResourceFolder()) + path;
    }
    return path;
}

// The surface (null when unreadable, said on standard error) and its pixel ratio.
std::pair<cairo_surface_t*, int> ReadPictureFile(const std::string& path) {
    platform::step_times::Scope step("pictures");
    // On a display of twice the density or more, the skin's double-size art where it has it.
    if (UiScale() >= 2.0) {
        if (cairo_surface_t* surface = ReadPngFile(DoubleSizeName(path))) {
            return {surface, 2};
        }
    }
    cairo_surface_t* surface = ReadPngFile(path);
    if (!surface) {
        ReportDiagnostic("cannot read picture '" + path + "'");
    }
    return {surface, 1};
}

// Reads and caches a picture the cache does not hold. Called under the cache's lock, so that
// no file is read twice at once.
PicturePtr ReadIntoCache(const std::string& path) {
    const auto [surface, ratio] = ReadPictureFile(path);
    if (!surface) {
        return nullptr;
    }
    auto picture = std::make_shared<const Picture>(surface, ratio);
    Cache().entries[path] = picture;
    return picture;
}

}  // namespace

std::shared_ptr<Picture> Picture::Promise(std::string path) {
    std::shared_ptr<Picture> picture(new Picture());
    picture->reading_->path = std::move(path);
    return picture;
}

void Picture::KeepPromise() {
    if (!reading_ || reading_->read.load()) {
        return;
    }
    const auto [surface, ratio] = ReadPictureFile(reading_->path);
    SetSurface(surface, ratio);
    {
        std::lock_guard guard(reading_->lock);
        reading_->read.store(true, std::memory_order_release);
    }
    reading_->done.notify_all();
}

namespace {

// The cached picture of `file`, or the one read now. A promise still being read is returned as
// it is for a layout; otherwise it is waited for, outside the lock (the thread keeping it may
// need the lock), and read again if it came to nothing.
PicturePtr CachedOrRead(const std::wstring& file, bool promiseWillDo) {
    if (file.empty()) {
        return nullptr;
    }
    const std::string path = PicturePath(file);
    std::unique_lock guard(Cache().lock);
    if (PicturePtr cached = Cache().entries[path].lock()) {
        if (promiseWillDo) {
            return cached;
        }
        guard.unlock();
        if (cached->Surface()) {
            return cached;
        }
        guard.lock();
    }
    return ReadIntoCache(path);
}

}  // namespace

PicturePtr LoadPicture(const std::wstring& file) {
    return CachedOrRead(file, false);
}

PicturePtr PictureForLayout(const std::wstring& file) {
    return CachedOrRead(file, true);
}

std::shared_ptr<Picture> PromisePicture(const std::wstring& file) {
    if (file.empty()) {
        return nullptr;
    }
    const std::string path = PicturePath(file);
    std::lock_guard guard(Cache().lock);
    std::weak_ptr<const Picture>& entry = Cache().entries[path];
    if (!entry.expired()) {
        return nullptr;
    }
    auto promise = Picture::Promise(path);
    entry = promise;
    return promise;
}

bool WithdrawUnclaimedPromise(std::shared_ptr<Picture>& promise) {
    std::lock_guard guard(Cache().lock);
    // Under the lock nobody can take it from the cache meanwhile.
    if (!promise || promise.use_count() > 1) {
        return false;
    }
    promise.reset();
    return true;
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
    desc.picture = PictureForLayout(desc.file);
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
