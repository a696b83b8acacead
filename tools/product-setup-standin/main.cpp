// Stands in for the product's silent installer. The package is this program with the demo
// product appended (then the signature trailer); it installs that payload.
//
//   product-setup-standin /progress=FILE /VERYSILENT /LOG=FILE /NORESTART /DIR=FOLDER
//                         /LANG=xx agreeImprove=0|1 [/installnet]
//   product-setup-standin --bundle PAYLOAD OUTPUT      (build time: makes the package)
//
// Writes FILE with the progress in percent (0 to 100, replaced atomically each time),
// installs the product as "FOLDER/Veltrano Corvexa", writes its log (whether FOLDER existed
// when it started, after "# ", then the arguments it got, one a line) and the uninstall entry with
// InstallLocation in the 32-bit registry view.
//
// Environment: VCX_STANDIN_SETUP_FAIL=1 exits 1 and installs nothing;
// VCX_STANDIN_SETUP_STEP_MS is the pause after each progress value (default 250);
// VCX_STANDIN_SETUP_PROGRESS "a,b,c" replaces the progress values (the last should be 100).
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/SignatureVerifier.h"

namespace {

constexpr std::string_view kPayloadTag = "VCXPAYLD";
constexpr const char* kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "VT-CX-5B0D8E47-C13A-4A92-B7E6-0F4C91D2E385_is1";
constexpr const char* kProductFile = "Veltrano Corvexa";

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string LittleEndian64(std::uint64_t value) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
    return bytes;
}

int Bundle(const std::string& payloadPath, const std::string& outputPath) {
    const auto self = platform::ReadWholeFile(platform::ExecutablePath());
    const auto payload = platform::ReadWholeFile(payloadPath);
    if (!self || !payload) {
        std::fprintf(stderr, "product-setup-standin: cannot read the program or the payload\n");
        return 1;
    }
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out << *self << *payload << LittleEndian64(payload->size()) << kPayloadTag;
    return out ? 0 : 1;
}

// The payload of the running package: the bytes between the program and the payload
// trailer, with any signature trailer taken off first.
std::optional<std::string> Payload() {
    auto package = platform::ReadWholeFile(platform::ExecutablePath());
    if (!package) {
        return std::nullopt;
    }
    std::string_view content(*package);
    platform::SignatureTrailer signature;
    const std::size_t tail = std::min(content.size(), platform::kSignatureTrailerFixed);
    if (platform::ParseSignatureTrailer(content.substr(content.size() - tail), content.size(),
                                        signature)) {
        content = content.substr(0, signature.contentLength);
    }
    if (content.size() < 16 || !content.ends_with(kPayloadTag)) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    for (int i = 7; i >= 0; --i) {
        length = (length << 8) | static_cast<unsigned char>(
                                     content[content.size() - 16 + static_cast<std::size_t>(i)]);
    }
    if (length > content.size() - 16) {
        return std::nullopt;
    }
    return std::string(content.substr(content.size() - 16 - length, length));
}

std::vector<std::string> ProgressPlan() {
    std::vector<std::string> plan;
    std::string text = Env("VCX_STANDIN_SETUP_PROGRESS");
    if (text.empty()) {
        text = "0,8.5,17,25.5,34,42.5,51,59.5,68,76.5,85,93.5,100";
    }
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find(',', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        plan.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return plan;
}

std::string ValueOf(const std::string& argument, const std::string& prefix) {
    return argument.rfind(prefix, 0) == 0 ? argument.substr(prefix.size()) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--bundle") == 0) {
        return Bundle(argv[2], argv[3]);
    }
    std::string progressPath, logPath, folder;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    for (const auto& argument : arguments) {
        if (auto v = ValueOf(argument, "/progress="); !v.empty())
            progressPath = v;
        if (auto v = ValueOf(argument, "/LOG="); !v.empty())
            logPath = v;
        if (auto v = ValueOf(argument, "/DIR="); !v.empty())
            folder = v;
    }
    if (folder.empty() || progressPath.empty()) {
        std::fprintf(stderr, "product-setup-standin: /DIR and /progress are required\n");
        return 2;
    }
    // Whether the caller made the folder before starting us goes into the log.
    std::error_code existsError;
    const bool folderExisted = std::filesystem::is_directory(folder, existsError);
    if (Env("VCX_STANDIN_SETUP_FAIL") == "1") {
        return 1;
    }
    const auto step = std::chrono::milliseconds(std::atol(
        Env("VCX_STANDIN_SETUP_STEP_MS").empty() ? "250"
                                                 : Env("VCX_STANDIN_SETUP_STEP_MS").c_str()));
    const auto plan = ProgressPlan();
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (i + 1 == plan.size()) {
            // The work happens before the last value is written, as a real installer's does.
            const auto payload = Payload();
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            const std::string product = folder + "/" + kProductFile;
            if (!payload || !platform::WriteFileAtomically(product, *payload, 0755)) {
                std::fprintf(stderr, "product-setup-standin: cannot install %s\n", product.c_str());
                return 3;
            }
            std::string log =
                std::string("# folder existed at start: ") + (folderExisted ? "yes" : "no") + "\n";
            for (const auto& argument : arguments) {
                log += argument + "\n";
            }
            if (!logPath.empty()) {
                platform::WriteFileAtomically(logPath, log);
            }
            std::string location = folder;
            while (location.size() > 1 && location.back() == '/') {
                location.pop_back();
            }
            auto key = platform::RegistryKey::Create(platform::RegistryHive::LocalMachine,
                                                     kUninstallKey, platform::RegistryView::Bits32);
            if (!key || !key->Set("InstallLocation", platform::RegistryValue::String(location)) ||
                !key->Set("DisplayName", platform::RegistryValue::String("Veltrano Corvexa"))) {
                std::fprintf(stderr, "product-setup-standin: cannot write the uninstall entry\n");
                return 4;
            }
        }
        platform::WriteFileAtomically(progressPath, plan[i] + "\r\n", 0600);
        std::this_thread::sleep_for(step);
    }
    return 0;
}
