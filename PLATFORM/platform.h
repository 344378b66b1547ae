// What the platform gives the programs, below every other layer: the clock
// and the cycle counter, the standard descriptors and console output, the
// file identity and size queries, the wide file names of Windows, the
// streams' memory and the terminal test. What only the bench asks of it
// (pinning, the processor's name, page faults) is in
// PLATFORM/platform_bench.h. Of the rest, only output/output_file_posix.cpp
// and output/output_file_windows.cpp (the output files written beside and
// renamed) include a platform header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Milliseconds of wall time: the standard clock where it counts 1000 ticks a
// second of wall time (Windows), a monotonic wall clock elsewhere (there
// clock() counts CPU time in microseconds).
uint64_t platform_clock_ms();

// The processor's time-stamp counter on x86; a 64-bit nanosecond counter on
// processors without one.
uint64_t platform_cycle_counter();

// On Windows, takes the arguments again from the wide command line, as
// UTF-8, so that a file name in any script reaches the file calls intact and
// the program's own path (argv[0], shown in the usage block) shows a folder's
// name in any script as it is. Elsewhere the arguments are bytes and stay as
// they are.
void platform_utf8_arguments(int argc, char** argv);

// Opens the null device on any of the standard descriptors (input, output,
// error) that the program was started without, so that no file the program
// opens takes their place and receives its console texts. Nothing to do on
// Windows, where the C runtime holds descriptors 0-2 for the standard handles
// even when they are missing.
void platform_open_standard_streams();

// Prints UTF-8 text on standard output. A Windows console reads the bytes it
// is given in its own code page, so there the text goes to the console as the
// characters it holds; to a file or a pipe, and on other systems, it goes as
// the bytes it is.
void platform_print_utf8(const char* text);

enum class file_kind { regular, directory, other, unknown };

// What the open file is, and its size in bytes (0 when not known).
struct file_facts {
    file_kind kind = file_kind::unknown;
    uint64_t size = 0;
};
file_facts platform_file_facts(std::FILE* f);

// Opens `path` for binary reading without waiting for it (a FIFO with no
// writer opens at once instead of blocking) and tells what it is. Returns
// nullptr when it cannot be opened.
std::FILE* platform_open_source(const char* path, file_facts& facts);

// True when `path` names the very file that `f` has open (same device and
// file number, so hard links and symbolic links are seen through). False when
// the path does not exist or cannot be inspected.
bool platform_same_file(std::FILE* f, const char* path);

// True when `f` is a terminal (console), so that output meant only for a
// person watching, such as progress, can be left out of files and pipes.
bool platform_is_terminal(std::FILE* f);

// Memory for one of the streams' buffers, which a run fills once from end to
// end: on Linux, a buffer of 4 MiB or more is taken in whole 2 MiB pages and
// the system asked to back it with huge pages, so that first touching it
// takes one page fault per 2 MiB instead of one per 4 KiB. Released with
// std::free and resized with std::realloc like any malloc'd block; nullptr
// when the memory cannot be had.
void* platform_allocate_buffer(size_t size);
