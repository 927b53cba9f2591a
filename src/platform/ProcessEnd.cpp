#include "ProcessEnd.h"

#include <cstdio>
#include <iostream>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VIDORA_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIDORA_LEAK_CHECK 1
#endif
#endif

#ifdef VIDORA_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

void endProcess(int code) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#ifdef VIDORA_LEAK_CHECK
    // Normally run by an exit handler; leaks make it end the process with its own code.
    __lsan_do_leak_check();
#endif
    _exit(code);
}
