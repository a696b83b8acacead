#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// A compiled message catalog (the .mo files msgfmt writes): each original text with its
// translation. Only the singular form of an entry is kept; a translation is looked up by
// the whole original, so an entry with a context never answers a plain key.
class MessageCatalog {
public:
    // nullopt when `bytes` is no catalog or a table or text runs past its end; then no
    // text is translated rather than some.
    static std::optional<MessageCatalog> Parse(std::string_view bytes);
    // Parse of the file's content; nullopt also when it cannot be read.
    static std::optional<MessageCatalog> Load(const std::string& path);

    // The translation of `original`; nullptr when there is none (the empty original names
    // the catalog's header, which is no translation).
    const std::string* Find(std::string_view original) const;
    std::size_t Size() const { return entries.size(); }

private:
    std::unordered_map<std::string, std::string> entries;
};
