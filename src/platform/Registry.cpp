#include "platform/Registry.h"
#include "platform/StepTimes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/RegistryValuesFile.h"
#include "platform/RunLogFile.h"
#include "platform/UniqueFd.h"

namespace platform {
namespace {

constexpr const char* kValuesFile = ".values";
constexpr const char* kLockFile = ".lock";

std::vector<std::string> SplitKeyPath(std::string_view subKey) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= subKey.size()) {
        auto end = subKey.find('\\', start);
        if (end == std::string_view::npos) {
            end = subKey.size();
        }
        if (end > start) {
            parts.emplace_back(subKey.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// Folder names: lower-cased, with "/", "%" and a leading "." escaped so that no key name
// can climb out of its parent or clash with the values and lock files.
std::string EncodeComponent(std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '/' || c == '%' || c < 0x20 || (i == 0 && c == '.')) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return RegistryFoldCase(out);
}

// Serialises writers of one key; readers need no lock because of the atomic rename.
class KeyWriteLock {
public:
    explicit KeyWriteLock(const std::filesystem::path& folder)
        : fd_(::open((folder / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                     0644)) {
        if (fd_ && ::flock(fd_.Get(), LOCK_EX) != 0) {
            fd_.Reset();
        }
    }
    bool Held() const { return fd_.Valid(); }

private:
    UniqueFd fd_;  // the lock goes with the descriptor
};

std::vector<NamedRegistryValue> LoadValues(const std::filesystem::path& folder) {
    const auto bytes = ReadWholeFile(folder / kValuesFile);
    return bytes ? ParseRegistryValues(*bytes) : std::vector<NamedRegistryValue>{};
}

}  // namespace

std::filesystem::path RegistryRoot() {
    const char* root = std::getenv("VCX_REGISTRY_ROOT");
    if (root && *root) {
        return root;
    }
    // Root's store is the machine's; any other account keeps its own, so that an earlier
    // installation, the product's uninstall entry and the framework check of a per-user
    // installation are found by that user, and by nobody else.
    return RunsAsAdministrator() ? std::filesystem::path("/var/lib/vcx-registry")
                                 : UserStateFolder() / "vcx-registry";
}

std::filesystem::path RegistryKeyFolder(RegistryHive hive, std::string_view subKey,
                                        RegistryView view) {
    std::vector<std::string> parts = SplitKeyPath(subKey);
    for (auto& part : parts) {
        part = EncodeComponent(part);
    }
    const bool redirect = hive == RegistryHive::LocalMachine && view != RegistryView::Bits64 &&
                          !parts.empty() && parts[0] == "software" &&
                          !(parts.size() > 1 && parts[1] == "wow6432node");
    if (redirect) {
        parts.insert(parts.begin() + 1, "wow6432node");
    }
    std::filesystem::path folder =
        RegistryRoot() / (hive == RegistryHive::LocalMachine ? "hklm" : "hkcu");
    for (const auto& part : parts) {
        folder /= part;
    }
    return folder;
}

std::optional<RegistryKey> RegistryKey::Open(RegistryHive hive, std::string_view subKey,
                                             RegistryView view) {
    step_times::Scope step("registry");
    auto folder = RegistryKeyFolder(hive, subKey, view);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        return std::nullopt;
    }
    return RegistryKey(std::move(folder));
}

std::optional<RegistryKey> RegistryKey::Create(RegistryHive hive, std::string_view subKey,
                                               RegistryView view) {
    step_times::Scope step("registry");
    auto folder = RegistryKeyFolder(hive, subKey, view);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        return std::nullopt;
    }
    return RegistryKey(std::move(folder));
}

bool RegistryKey::DeleteTree(RegistryHive hive, std::string_view subKey, RegistryView view) {
    const auto folder = RegistryKeyFolder(hive, subKey, view);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return !std::filesystem::exists(folder, ec);
}

RegistryStatus RegistryKey::Query(std::string_view name, RegistryValue& out) const {
    step_times::Scope step("registry");
    std::error_code ec;
    if (!std::filesystem::is_directory(folder_, ec)) {
        return RegistryStatus::KeyNotFound;
    }
    for (auto& entry : LoadValues(folder_)) {
        if (RegistryNamesEqual(entry.name, name)) {
            out = std::move(entry.value);
            return RegistryStatus::Ok;
        }
    }
    return RegistryStatus::ValueNotFound;
}

bool RegistryKey::Set(std::string_view name, const RegistryValue& value) {
    step_times::Scope step("registry");
    KeyWriteLock lock(folder_);
    if (!lock.Held()) {
        return false;
    }
    auto values = LoadValues(folder_);
    bool replaced = false;
    for (auto& entry : values) {
        if (RegistryNamesEqual(entry.name, name)) {
            entry.value = value;
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        values.push_back({std::string(name), value});
    }
    return WriteFileAtomically(folder_ / kValuesFile, SerializeRegistryValues(values));
}

bool RegistryKey::Delete(std::string_view name) {
    KeyWriteLock lock(folder_);
    if (!lock.Held()) {
        return false;
    }
    auto values = LoadValues(folder_);
    const auto before = values.size();
    std::erase_if(values, [&](const auto& entry) { return RegistryNamesEqual(entry.name, name); });
    if (values.size() == before) {
        return false;
    }
    return WriteFileAtomically(folder_ / kValuesFile, SerializeRegistryValues(values));
}

}  // namespace platform
