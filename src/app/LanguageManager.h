#pragma once

#include <map>
#include <string>

#include "app/MessageCatalog.h"

// The interface languages and the translation of every text the user sees. English texts
// are their own translation keys: a missing catalog or a missing entry shows the English.
class CLanguageManager {
public:
    // What Language.ini may hold; the rest of a longer file is not read (its last, cut
    // line then has no line end and is dropped like any unterminated line).
    static constexpr std::size_t kListBufferSize = 1024;

    CLanguageManager() = default;
    CLanguageManager(const CLanguageManager&) = delete;
    CLanguageManager& operator=(const CLanguageManager&) = delete;

    // Reads Language.ini of the skin folder (platform::SkinFolder). Entries already present are kept
    // (the first occurrence of a name or code wins, also across calls); a missing or
    // unreadable file leaves both lists as they are.
    void LoadLanguageList();
    // The same below `exeFolder`, which ends in "/".
    void LoadLanguageList(const std::wstring& exeFolder);

    // The ISO 639 code of the user's language, "" when the environment names none.
    std::string GetUserLanguage() const;
    bool IsLanguageSupported(const std::string& code) const;
    // `code` when it is supported, else "en".
    std::string SupportedOrEnglish(const std::string& code) const;

    // Makes the catalog lang/<code>/LC_MESSAGES/<code>.mo below `catalogFolder` the one
    // Translate answers from, for the whole process (every manager shares it). Does nothing
    // for an empty code; a missing or damaged catalog leaves every text English. Threads
    // that translate meanwhile see the old catalog or the new one, never a mix.
    void SetLanguage(const std::string& code, const std::wstring& catalogFolder);

    // The translation of `key` in the current catalog; the key itself when there is none.
    std::wstring Translate(const std::wstring& key) const;

    // Display name -> code.
    const std::map<std::wstring, std::wstring>& Languages() const { return languages; }
    // Code -> third field of its line.
    const std::map<std::wstring, std::wstring>& SupportedLanguages() const {
        return supportedLanguages;
    }

private:
    void LoadLanguageListFile(const std::string& path);
    void ReadListText(std::string text);
    void StoreLine(const std::string& line);

    std::map<std::wstring, std::wstring> languages;
    std::map<std::wstring, std::wstring> supportedLanguages;
};

// The process-wide manager, created on first use and kept to the end of the process.
CLanguageManager& GetLanguageManager();

// Translate of the process-wide manager: what every window calls.
std::wstring Translate(const std::wstring& key);
