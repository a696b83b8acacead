#pragma once

#include <chrono>
#include <string>
#include <vector>

// Where the process's time went, by named step: the first-window benchmark prints it so a
// slow start shows its cause instead of one total. A step's time is its own: a step timed
// inside another (pictures read during the first paint) is taken out of the outer one. Cheap
// enough to stay in the program: two clock reads a step and one short lock.
namespace platform::step_times {

struct StepTotal {
    std::string step;
    std::chrono::nanoseconds own{};
    int count = 0;
};

// Times from construction to destruction on this thread under `step` (a string literal).
class Scope {
public:
    explicit Scope(const char* step);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    const char* step_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::nanoseconds inner_{};
    Scope* outer_;
};

// The totals so far, in the order the steps first ended.
std::vector<StepTotal> Totals();

}  // namespace platform::step_times
