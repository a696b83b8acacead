#pragma once

#include "toolkit/base/UIDefs.h"

// Private window messages by which the download window moves a workflow event onto its own
// thread.
inline constexpr DuiLib::UINT WM_WORKFLOW_PROGRESS = DuiLib::WM_USER + 101;  // 1125
inline constexpr DuiLib::UINT WM_WORKFLOW_STAGE = DuiLib::WM_USER + 102;     // 1126
inline constexpr DuiLib::UINT WM_WORKFLOW_FAILURE = DuiLib::WM_USER + 103;   // 1127
// The remote configuration has been received and the packages chosen (WorkflowMailbox holds
// the choice); the window starts the installation or shows its offline page.
inline constexpr DuiLib::UINT WM_WORKFLOW_CONFIG = DuiLib::WM_USER + 104;  // 1128
