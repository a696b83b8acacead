#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// A file-backed registry with the Windows model: hives, keys with case-insensitive names,
// typed values, and the two views of a 64-bit system. All names and texts are UTF-8.
//
// Layout under the root: one folder per key (hive folder, then one lower-cased folder per
// name component); the key's values live in one file that writers replace atomically
// (write a sibling, rename over), so a reader sees either the old or the new set, never a
// half-written value.
namespace platform {

enum class RegistryHive { LocalMachine, CurrentUser };

// This program counts as a 32-bit program on a 64-bit system: the default view is the
// 32-bit one, where HKLM\SOFTWARE\X lives at HKLM\SOFTWARE\WOW6432Node\X.
enum class RegistryView { Default, Bits32, Bits64 };

inline constexpr std::uint32_t kRegSz = 1;     // REG_SZ
inline constexpr std::uint32_t kRegDword = 4;  // REG_DWORD

struct RegistryValue {
    std::uint32_t type = kRegSz;
    std::uint32_t dword = 0;  // REG_DWORD data
    std::string text;         // REG_SZ data, UTF-8

    static RegistryValue Dword(std::uint32_t v) { return {kRegDword, v, {}}; }
    static RegistryValue String(std::string s) { return {kRegSz, 0, std::move(s)}; }
};

enum class RegistryStatus { Ok, KeyNotFound, ValueNotFound, Failed };

// The store's root folder: $VCX_REGISTRY_ROOT, else /var/lib/vcx-registry for root and
// $XDG_STATE_HOME/vcx-registry (default ~/.local/state/vcx-registry) for any other account.
std::filesystem::path RegistryRoot();

class RegistryKey {
public:
    // Opens an existing key; nullopt when it does not exist.
    static std::optional<RegistryKey> Open(RegistryHive hive, std::string_view subKey,
                                           RegistryView view = RegistryView::Default);
    // Opens the key, creating it and any missing parents; nullopt when that fails.
    static std::optional<RegistryKey> Create(RegistryHive hive, std::string_view subKey,
                                             RegistryView view = RegistryView::Default);
    // Removes a key with its values and subkeys; true when it no longer exists afterwards.
    static bool DeleteTree(RegistryHive hive, std::string_view subKey,
                           RegistryView view = RegistryView::Default);

    RegistryStatus Query(std::string_view name, RegistryValue& out) const;
    bool Set(std::string_view name, const RegistryValue& value);
    // True when the value existed and was removed.
    bool Delete(std::string_view name);

    const std::filesystem::path& Folder() const { return folder_; }

private:
    explicit RegistryKey(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path folder_;
};

// The folder of a key in the store (exposed for the command-line tool and tests).
std::filesystem::path RegistryKeyFolder(RegistryHive hive, std::string_view subKey,
                                        RegistryView view);

}  // namespace platform
