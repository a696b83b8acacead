#include "download/LayoutIni.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "platform/ProfileFile.h"

namespace {

// Values of one section by key (the first one wins, as the profile call reads them).
std::map<std::string, std::string> SectionValues(std::string_view text, const std::string& name) {
    std::map<std::string, std::string> values;
    for (const std::string& entry : platform::ReadProfileSectionText(text, name)) {
        const auto equals = entry.find('=');
        if (equals == std::string::npos || equals == 0) {
            continue;
        }
        std::string key = entry.substr(0, equals);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) {
            key.pop_back();
        }
        // Keys compare without regard to ASCII case, as section names do.
        for (char& c : key) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        std::string value = entry.substr(equals + 1);
        const auto start = value.find_first_not_of(" \t");
        value = start == std::string::npos ? std::string() : value.substr(start);
        values.emplace(std::move(key), std::move(value));
    }
    return values;
}

template <typename Number>
bool ReadNumber(const std::string& text, Number& out) {
    if (text.empty() || text.size() > 20 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

bool IsLowerHexHash(std::string& value) {
    if (value.size() != 64) {
        return false;
    }
    for (char& c : value) {
        if (c >= 'A' && c <= 'F') {
            c = static_cast<char>(c - 'A' + 'a');
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

std::optional<LayoutIndex> Refuse(std::string* failure, std::string why) {
    if (failure) {
        *failure = std::move(why);
    }
    return std::nullopt;
}

}  // namespace

const LayoutPackage* LayoutIndex::Find(std::string_view fileName) const {
    const auto entry = std::find_if(packages.begin(), packages.end(),
                                    [&](const LayoutPackage& p) { return p.fileName == fileName; });
    return entry == packages.end() ? nullptr : &*entry;
}

bool IsPlainLayoutFileName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxLayoutFileName && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\:", 3)) == std::string_view::npos &&
           !HasControlCharacter(name);
}

std::optional<LayoutIndex> ParseLayoutIni(std::string_view text, std::string* failure) {
    if (text.size() > kMaxLayoutIniBytes) {
        return Refuse(failure, "layout.ini is larger than " + std::to_string(kMaxLayoutIniBytes) +
                                   " bytes");
    }
    // A zero byte ends what is read, as it ends the text of a profile file.
    text = text.substr(0, text.find('\0'));
    const auto head = SectionValues(text, "Layout");
    if (head.empty()) {
        return Refuse(failure, "layout.ini has no [Layout] section");
    }
    LayoutIndex index;
    if (const auto config = head.find("config"); config != head.end()) {
        if (config->second.size() > kMaxLayoutAddress || HasControlCharacter(config->second)) {
            return Refuse(failure, "layout.ini names an unusable configuration address");
        }
        index.configAddress = config->second;
    }
    int count = 0;
    const auto packages = head.find("packages");
    if (packages == head.end() || !ReadNumber(packages->second, count) || count < 1 ||
        count > kMaxLayoutPackages) {
        return Refuse(failure, "layout.ini must name 1 to " + std::to_string(kMaxLayoutPackages) +
                                   " packages");
    }
    std::set<std::string> seen;
    for (int i = 1; i <= count; ++i) {
        const std::string section = "Package" + std::to_string(i);
        auto values = SectionValues(text, section);
        const auto field = [&](const char* key) -> std::string& { return values[key]; };
        LayoutPackage package;
        package.fileName = field("file");
        if (!IsPlainLayoutFileName(package.fileName)) {
            return Refuse(failure, "layout.ini: [" + section +
                                       "] names no plain file name of the layout folder");
        }
        if (!seen.insert(package.fileName).second) {
            return Refuse(failure, "layout.ini names one file twice");
        }
        package.address = field("address");
        if (package.address.size() > kMaxLayoutAddress || HasControlCharacter(package.address)) {
            return Refuse(failure, "layout.ini: [" + section + "] has an unusable address");
        }
        if (!ReadNumber(field("size"), package.size) || package.size == 0) {
            return Refuse(failure, "layout.ini: [" + section + "] has no usable size");
        }
        package.sha256 = field("sha256");
        if (!IsLowerHexHash(package.sha256)) {
            return Refuse(failure, "layout.ini: [" + section + "] has no SHA-256 of 64 hex digits");
        }
        const std::string& time = field("time");
        if (!time.empty() && !ReadNumber(time, package.time)) {
            return Refuse(failure, "layout.ini: [" + section + "] has an unusable time");
        }
        index.packages.push_back(std::move(package));
    }
    return index;
}

std::string FormatLayoutIni(const LayoutIndex& index) {
    std::string text = "; Packages of this folder, written by vcx-install --layout\n[Layout]\n";
    text += "config=" + index.configAddress + "\n";
    text += "packages=" + std::to_string(index.packages.size()) + "\n";
    int i = 0;
    for (const LayoutPackage& package : index.packages) {
        text += "\n[Package" + std::to_string(++i) + "]\n";
        text += "file=" + package.fileName + "\n";
        text += "address=" + package.address + "\n";
        text += "size=" + std::to_string(package.size) + "\n";
        text += "sha256=" + package.sha256 + "\n";
        text += "time=" + std::to_string(package.time) + "\n";
    }
    return text;
}
