#include "toolkit/controls/EditHistory.h"

namespace DuiLib {

void EditHistory::Record(EditSnapshot before, bool typing) {
    if (typing && typingRun_) {
        return;
    }
    typingRun_ = typing;
    if (steps_.size() == kMaxSteps) {
        steps_.erase(steps_.begin());
    }
    steps_.push_back(std::move(before));
}

std::optional<EditSnapshot> EditHistory::Undo() {
    typingRun_ = false;
    if (steps_.empty()) {
        return std::nullopt;
    }
    EditSnapshot last = std::move(steps_.back());
    steps_.pop_back();
    return last;
}

void EditHistory::Clear() {
    steps_.clear();
    typingRun_ = false;
}

}  // namespace DuiLib
