#include "platform/Environment.h"

#include <cstdlib>

namespace platform {

std::string EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace platform
