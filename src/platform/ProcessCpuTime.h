#pragma once

namespace platform {

// User plus system CPU seconds this process has used so far, every thread included (also
// threads that have ended). Differences between two readings split a run's CPU by phase.
double ProcessCpuSeconds();

}  // namespace platform
