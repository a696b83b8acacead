#include <chrono>
#include <thread>

#include "effects/engine/CWndEffect.h"
#include "effects/engine/CreateEffect.h"

// Kept apart from the engine itself so that code driving the engine with its own clock
// and factory does not pull in the whole effect catalogue.

namespace {

CWndEffect::Clock SteadyClock() {
    return {
        [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            return static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        },
        [](unsigned milliseconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        },
    };
}

}  // namespace

CWndEffect::CWndEffect()
    : CWndEffect(SteadyClock(), [](unsigned id) { return CreateEffect(id); }) {}
