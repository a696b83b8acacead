#pragma once

// Ctrl+C and a termination request let a tool stop its workers and leave with status 130
// instead of dying in the middle of a write.

// From now on SIGINT and SIGTERM only set the flag.
void CatchInterrupts();
bool Interrupted();
