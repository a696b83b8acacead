// Linked into every test program: the sanitizer runtimes ask for these at start-up, so a
// finding fails the test wherever it is run from.
extern "C" {
const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=0";
}
const char* __tsan_default_options() {
    return "halt_on_error=1:second_deadlock_stack=1";
}
const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
}
