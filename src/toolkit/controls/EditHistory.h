#pragma once

#include <optional>
#include <string>
#include <vector>

namespace DuiLib {

// What an edit looked like before a change, for Ctrl+Z.
struct EditSnapshot {
    std::wstring text;
    int caret = 0;
    int anchor = 0;
};

// The undo steps of one edit. A run of characters typed one after the other is one step (as
// people expect from Ctrl+Z); anything else (a paste, a deletion, a caret move) ends the run.
class EditHistory {
public:
    // Called before a change with the state it changes.
    void Record(EditSnapshot before, bool typing);
    void EndRun() { typingRun_ = false; }
    // The state before the last step, removed from the history; nothing when there is none.
    std::optional<EditSnapshot> Undo();
    void Clear();

private:
    static constexpr std::size_t kMaxSteps = 100;
    std::vector<EditSnapshot> steps_;
    bool typingRun_ = false;
};

}  // namespace DuiLib
