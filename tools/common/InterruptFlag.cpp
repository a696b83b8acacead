/*
 * Both handlers only set an atomic flag that Interrupted reads; nothing stops by itself, so
 * workers must poll it.
 */
#include "InterruptFlag.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) {
    g_interrupted = true;
}

}  // namespace

void CatchInterrupts() {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

bool Interrupted() {
    return g_interrupted.load();
}
