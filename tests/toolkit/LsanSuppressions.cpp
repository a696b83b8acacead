// Fontconfig and SDL keep process-wide caches to the end; they are not the toolkit's leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libSDL2\nleak:libX11.so\n";
}
