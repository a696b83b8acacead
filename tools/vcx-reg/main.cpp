// vcx-reg: sets, queries and deletes values of the installer's registry store.
//
//   vcx-reg [--view 32|64] set    HKLM|HKCU KEY NAME REG_SZ|REG_DWORD DATA
//   vcx-reg [--view 32|64] query  HKLM|HKCU KEY NAME
//   vcx-reg [--view 32|64] delete HKLM|HKCU KEY [NAME]
//
// Without --view the 32-bit view is used, as the installer itself does. The store's root
// is $VCX_REGISTRY_ROOT or /var/lib/vcx-registry.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace {

// Prints the usage text and returns 2, which callers pass straight out as the exit status; 2 marks
// bad arguments, while 1 marks a store operation that failed.
int Usage() {
    std::fprintf(stderr,
                 "usage: vcx-reg [--view 32|64] set HKLM|HKCU KEY NAME REG_SZ|REG_DWORD DATA\n"
                 "       vcx-reg [--view 32|64] query HKLM|HKCU KEY NAME\n"
                 "       vcx-reg [--view 32|64] delete HKLM|HKCU KEY [NAME]\n");
    return 2;
}

// Matches exact, case-sensitive short or long hive names; on false, hive is left unwritten.
bool ParseHive(const std::string& text, platform::RegistryHive& hive) {
    if (text == "HKLM" || text == "HKEY_LOCAL_MACHINE") {
        hive = platform::RegistryHive::LocalMachine;
        return true;
    }
    if (text == "HKCU" || text == "HKEY_CURRENT_USER") {
        hive = platform::RegistryHive::CurrentUser;
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto view = platform::RegistryView::Default;
    // --view is only recognised as the first two arguments; erasing them keeps the indexes below
    // the same with or without the option.
    if (args.size() >= 2 && args[0] == "--view") {
        if (args[1] == "32") {
            view = platform::RegistryView::Bits32;
        } else if (args[1] == "64") {
            view = platform::RegistryView::Bits64;
        } else {
            return Usage();
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    platform::RegistryHive hive;
    // The command, hive and key sit at indexes 0, 1 and 2, so at least three arguments must exist
    // before any of them is read.
    if (args.size() < 3 || !ParseHive(args[1], hive)) {
        return Usage();
    }
    const std::string& command = args[0];
    const std::string& subKey = args[2];

    // set needs exactly six arguments: command, hive, key, name, type and data.
    if (command == "set" && args.size() == 6) {
        platform::RegistryValue value;
        if (args[4] == "REG_SZ") {
            value = platform::RegistryValue::String(args[5]);
        } else if (args[4] == "REG_DWORD") {
            std::uint32_t number = 0;
            const auto& text = args[5];
            // from_chars parses base-10 digits only, so "-1" and "0x10" fail, and "4294967296"
            // fails with out-of-range.
            const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
            // The end-pointer check rejects trailing text, such as "12abc", which from_chars would
            // otherwise accept as 12.
            if (ec != std::errc{} || ptr != text.data() + text.size()) {
                std::fprintf(stderr, "vcx-reg: not a 32-bit number: %s\n", text.c_str());
                return 2;
            }
            value = platform::RegistryValue::Dword(number);
        } else {
            return Usage();
        }
        auto key = platform::RegistryKey::Create(hive, subKey, view);
        if (!key || !key->Set(args[3], value)) {
            std::fprintf(stderr, "vcx-reg: cannot write %s\\%s\n", subKey.c_str(), args[3].c_str());
            return 1;
        }
        return 0;
    }
    if (command == "query" && args.size() == 4) {
        const auto key = platform::RegistryKey::Open(hive, subKey, view);
        platform::RegistryValue value;
        // Any non-Ok status and an unopened key are both reported as not found, with exit status
        // 1.
        if (!key || key->Query(args[3], value) != platform::RegistryStatus::Ok) {
            std::fprintf(stderr, "vcx-reg: not found: %s\\%s\n", subKey.c_str(), args[3].c_str());
            return 1;
        }
        // Any type other than kRegDword is printed as REG_SZ.
        if (value.type == platform::kRegDword) {
            std::printf("REG_DWORD %u\n", value.dword);
        } else {
            std::printf("REG_SZ %s\n", value.text.c_str());
        }
        return 0;
    }
    if (command == "delete" && (args.size() == 3 || args.size() == 4)) {
        // Without NAME the whole key goes through DeleteTree; with NAME only that value is
        // deleted.
        if (args.size() == 3) {
            return platform::RegistryKey::DeleteTree(hive, subKey, view) ? 0 : 1;
        }
        auto key = platform::RegistryKey::Open(hive, subKey, view);
        return key && key->Delete(args[3]) ? 0 : 1;
    }
    // Reached for an unknown command or a wrong argument count.
    return Usage();
}
