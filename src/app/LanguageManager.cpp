#include "app/LanguageManager.h"

#include <atomic>
#include <fstream>
#include <memory>

#include "app/TextConversion.h"
#include "platform/Folders.h"
#include "platform/StepTimes.h"
#include "platform/UserLanguage.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The language in force belongs to the process, as a locale would: set through any manager,
// every window's Translate sees it.
std::atomic<std::shared_ptr<const MessageCatalog>>& CurrentCatalog() {
    static std::atomic<std::shared_ptr<const MessageCatalog>> catalog;
    return catalog;
}

}  // namespace

void CLanguageManager::LoadLanguageList() {
    LoadLanguageListFile(platform::SkinFolder() + "Language.ini");
}

void CLanguageManager::LoadLanguageList(const std::wstring& exeFolder) {
    LoadLanguageListFile(ToUtf8(exeFolder) + "skin_anima/Language.ini");
}

void CLanguageManager::LoadLanguageListFile(const std::string& path) {
    platform::step_times::Scope step("catalogs");
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size <= 0) {
        return;
    }
    const auto wanted = static_cast<std::size_t>(
        std::min<std::streamoff>(size, static_cast<std::streamoff>(kListBufferSize)));
    std::string buffer(wanted, '\0');
    file.read(buffer.data(), static_cast<std::streamsize>(wanted));
    if (static_cast<std::size_t>(file.gcount()) < wanted) {
        return;
    }
    // The text ends at the first zero byte, as a C string in the buffer would.
    buffer.resize(std::min(buffer.find('\0'), buffer.size()));
    ReadListText(std::move(buffer));
}

void CLanguageManager::ReadListText(std::string text) {
    // The first line is a header, whatever it holds.
    std::size_t end = text.find(kLineEnd);
    if (end == std::string::npos) {
        return;
    }
    std::size_t start = end + kLineEnd.size();
    // An empty line ends the list; a last line without its line end is not read.
    while ((end = text.find(kLineEnd, start)) != std::string::npos && end > start) {
        StoreLine(text.substr(start, end - start));
        start = end + kLineEnd.size();
    }
}

void CLanguageManager::StoreLine(const std::string& line) {
    const std::size_t nameEnd = line.find('=');
    if (nameEnd == std::string::npos || nameEnd == 0) {
        return;
    }
    const std::wstring name = FromUtf8(std::string_view(line).substr(0, nameEnd));
    std::string_view rest = std::string_view(line).substr(nameEnd + 1);
    const std::size_t codeEnd = rest.find('=');
    if (codeEnd != std::string_view::npos) {
        supportedLanguages.emplace(FromUtf8(rest.substr(0, codeEnd)),
                                   FromUtf8(rest.substr(codeEnd + 1)));
        rest = rest.substr(0, codeEnd);
    }
    languages.emplace(name, FromUtf8(rest));
}

std::string CLanguageManager::GetUserLanguage() const {
    return platform::UserLanguageCode();
}

bool CLanguageManager::IsLanguageSupported(const std::string& code) const {
    return supportedLanguages.contains(FromUtf8(code));
}

std::string CLanguageManager::SupportedOrEnglish(const std::string& code) const {
    return IsLanguageSupported(code) ? code : "en";
}

void CLanguageManager::SetLanguage(const std::string& code, const std::wstring& catalogFolder) {
    platform::step_times::Scope step("catalogs");
    if (code.empty()) {
        return;
    }
    const std::string path = ToUtf8(catalogFolder) + "/" + code + "/LC_MESSAGES/" + code + ".mo";
    std::optional<MessageCatalog> loaded = MessageCatalog::Load(path);
    CurrentCatalog().store(loaded ? std::make_shared<const MessageCatalog>(std::move(*loaded)) : nullptr);
}

std::wstring CLanguageManager::Translate(const std::wstring& key) const {
    const std::shared_ptr<const MessageCatalog> current = CurrentCatalog().load();
    if (!current) {
        return key;
    }
    const std::string* translation = current->Find(ToUtf8(key));
    return translation ? FromUtf8(*translation) : key;
}

CLanguageManager& GetLanguageManager() {
    // A function-local static is created once even when threads race for it, and lives to
    // the end of the process.
    static CLanguageManager manager;
    return manager;
}

std::wstring Translate(const std::wstring& key) {
    return GetLanguageManager().Translate(key);
}
