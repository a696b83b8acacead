#include "platform/StepTimes.h"

#include <mutex>

namespace platform::step_times {

namespace {

std::mutex& TotalsLock() {
    static std::mutex lock;
    return lock;
}

std::vector<StepTotal>& AllTotals() {
    static std::vector<StepTotal> totals;
    return totals;
}

thread_local Scope* t_innermost = nullptr;

void Add(const char* step, std::chrono::nanoseconds own) {
    std::lock_guard guard(TotalsLock());
    for (StepTotal& total : AllTotals()) {
        if (total.step == step) {
            total.own += own;
            ++total.count;
            return;
        }
    }
    AllTotals().push_back({step, own, 1});
}

}  // namespace

Scope::Scope(const char* step)
    : step_(step), started_(std::chrono::steady_clock::now()), outer_(t_innermost) {
    t_innermost = this;
}

Scope::~Scope() {
    const auto whole = std::chrono::steady_clock::now() - started_;
    t_innermost = outer_;
    if (outer_) {
        outer_->inner_ += whole;
    }
    Add(step_, whole - inner_);
}

std::vector<StepTotal> Totals() {
    std::lock_guard guard(TotalsLock());
    return AllTotals();
}

}  // namespace platform::step_times
