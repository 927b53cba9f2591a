// Linked into the test programs of the sanitizer build: the sanitizers read these defaults at
// start-up (an ASAN_OPTIONS, LSAN_OPTIONS or UBSAN_OPTIONS of the environment still wins).
// Leak checking stays on; lsan.supp holds the third-party libraries' own leaks.

extern "C" {

const char* __asan_default_options() {
    return "detect_leaks=1:check_initialization_order=1";
}

const char* __lsan_default_options() {
    return "suppressions=" VIDORA_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

} // extern "C"
