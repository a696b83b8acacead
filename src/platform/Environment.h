#pragma once

#include <string>

namespace platform {

// The value of an environment variable; "" when it is unset.
std::string EnvironmentText(const char* name);

}  // namespace platform
