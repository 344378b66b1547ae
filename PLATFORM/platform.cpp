// What the platform layer does alike on every system: the cycle counter.
#include "PLATFORM/platform.h"

#include <chrono>
#include <cstdint>

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <x86intrin.h>
#endif
#define TALVORN_HAS_TSC 1
#endif

uint64_t platform_cycle_counter() {
#if defined(TALVORN_HAS_TSC)
    return __rdtsc();
#else
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
#endif
}
