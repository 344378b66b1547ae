// The one layer that knows which platform the program runs on: the clock, the
// cycle counter and the file identity and size queries. Nothing outside
// driver/platform.cpp includes a platform header.
#pragma once

#include <cstdint>
#include <cstdio>

// Milliseconds of wall time: the standard clock where it counts 1000 ticks a
// second of wall time (Windows), a monotonic wall clock elsewhere (there
// clock() counts CPU time in microseconds).
uint64_t platform_clock_ms();

// The processor's time-stamp counter on x86; a 64-bit nanosecond counter on
// processors without one.
uint64_t platform_cycle_counter();

enum class file_kind { regular, directory, other, unknown };

// What the open file is, and its size in bytes (0 when not known).
struct file_facts {
    file_kind kind = file_kind::unknown;
    uint64_t size = 0;
};
file_facts platform_file_facts(std::FILE* f);

// True when `path` names the very file that `f` has open (same device and
// file number, so hard links and symbolic links are seen through). False when
// the path does not exist or cannot be inspected.
bool platform_same_file(std::FILE* f, const char* path);

// True when `f` is a terminal (console), so that output meant only for a
// person watching, such as progress, can be left out of files and pipes.
bool platform_is_terminal(std::FILE* f);
