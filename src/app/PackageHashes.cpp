#include "app/PackageHashes.h"

#include <map>
#include <mutex>

namespace {

struct HashTable {
    std::mutex lock;
    ExpectedSha256Table byFileName;
};

HashTable& Table() {
    static HashTable table;
    return table;
}

}  // namespace

void SetExpectedSha256(const std::wstring& fileName, const std::string& sha256) {
    auto& table = Table();
    std::lock_guard hold(table.lock);
    table.byFileName[fileName] = sha256;
}

std::optional<std::string> GetExpectedSha256(const std::wstring& fileName) {
    auto& table = Table();
    std::lock_guard hold(table.lock);
    const auto found = table.byFileName.find(fileName);
    if (found == table.byFileName.end()) {
        return std::nullopt;
    }
    return found->second;
}

void ClearExpectedSha256() {
    auto& table = Table();
    std::lock_guard hold(table.lock);
    table.byFileName.clear();
}

void ReplaceExpectedSha256(ExpectedSha256Table replacement) {
    auto& table = Table();
    std::lock_guard hold(table.lock);
    table.byFileName.swap(replacement);
}
