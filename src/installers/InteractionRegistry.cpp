#include "installers/InteractionRegistry.h"

#include "installers/ConfigOLInteract.h"
#include "installers/InnosetupOLInteract.h"

namespace {

template <typename Driver>
std::unique_ptr<IOLInteract> MakeDriver(const std::wstring& packagePath,
                                        const std::wstring& progressFilePath,
                                        const std::wstring& label,
                                        ProgressCallback progressCallback) {
    return std::make_unique<Driver>(packagePath, progressFilePath, label,
                                    std::move(progressCallback));
}

}  // namespace

DriverDescription ParseDriverDescription(std::wstring_view description) {
    const std::size_t comma = description.find(L',');
    if (comma == std::wstring_view::npos || comma == 0) {
        return {std::wstring(description), {}};
    }
    return {std::wstring(description.substr(0, comma)),
            std::wstring(description.substr(comma + 1))};
}

const std::map<std::wstring, InteractionFactory, std::less<>>& InteractionRegistry() {
    // A function-local static is created once, under the runtime's own lock.
    static const std::map<std::wstring, InteractionFactory, std::less<>> registry{
        {L"CConfigOLInteract", &MakeDriver<CConfigOLInteract>},
        {L"CCInnosetupOLInteract", &MakeDriver<CCInnosetupOLInteract>},
    };
    return registry;
}

std::unique_ptr<IOLInteract> CreateInteraction(const std::wstring& description,
                                               const std::wstring& progressFilePath,
                                               const std::wstring& packagePath,
                                               ProgressCallback progressCallback) {
    const DriverDescription parsed = ParseDriverDescription(description);
    const auto& registry = InteractionRegistry();
    const auto found = registry.find(parsed.className);
    if (found == registry.end()) {
        return nullptr;
    }
    return found->second(packagePath, progressFilePath, parsed.label, std::move(progressCallback));
}
