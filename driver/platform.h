// The one layer that knows which platform the program runs on: the clock, the
// cycle counter, the file identity and size queries, the streams' memory, and
// the output files that replace their destination only once they are whole. Nothing outside
// driver/platform*.cpp includes a platform header.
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

// On Windows, takes the arguments after the program's name again from the
// wide command line, as UTF-8, so that a file name in any script reaches the
// file calls intact; argv[0] stays as the system gave it, for the usage line.
// Elsewhere the arguments are bytes and stay as they are.
void platform_utf8_arguments(int argc, char** argv);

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

// Lets the calling process run only on processor `processor` (the system's
// number for it), as the bench's --cpu asks. Returns "" on success, else why
// not (a processor that does not exist or is not allowed, a system without
// the call).
std::string platform_pin_to_processor(unsigned processor);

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

// A file written in full before anything of what it replaces is lost.
//
// For a path that names a regular file or nothing yet, the bytes go to a new
// file beside the destination (".NAME.talvorn-XXXXXX", same directory and so
// same file system), which commit() flushes to the disk and renames onto the
// destination. A symbolic link is followed first, so the file it points at is
// the one replaced; other hard links to the old file keep its old bytes. The
// new file takes the replaced file's permission bits, or 0666 less the umask.
// Until commit() succeeds the destination is as it was; discard(), the
// destructor and the signals that end a run (interrupt, terminate, hang-up,
// broken pipe) remove the new file.
//
// A path that names something other than a regular file (a device such as
// /dev/null, a terminal, a pipe) is opened and written directly, since it
// cannot be replaced and must not be.
class output_file {
public:
    output_file() = default;
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file() { discard(); }

    // False, with nothing created, when the file cannot be made: a missing
    // or read-only directory, a path through a regular file, a directory or
    // a read-only file at the path.
    bool create(const char* path);
    std::FILE* stream() const { return file_; }
    // Flushes, syncs, closes and replaces the destination. False when any
    // step fails; the destination is then as it was and the new file gone.
    bool commit();
    // Closes and removes the new file; the destination stays as it was.
    void discard();

private:
    std::FILE* file_ = nullptr;
    int slot_ = -1;            // entry in the list the signal handlers remove; -1: written directly
    std::string destination_;  // the path replaced by commit(), links resolved
};
