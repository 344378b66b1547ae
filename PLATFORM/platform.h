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

// True when writing `a` and writing `b` would put two results into one file:
// the same name in the same directory once symbolic links are followed, or
// the same existing file.
bool platform_same_destination(const char* a, const char* b);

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
// A path that names a regular file or nothing yet gets a new file beside the
// destination (".NAME.talvorn-XXXXXX", created in the destination's own
// directory and so on its file system; NAME at most the first 100 bytes of
// the destination's name, whole characters); prepare() writes the bytes
// there, carries what decides who may use the old file (owner and group,
// extended attributes and ACLs, then the permission bits) and flushes it to
// the disk; commit() renames it onto the destination. Until commit()
// succeeds the destination is as it was; discard(), the destructor and every
// signal whose default would end the process (on Windows every console event
// that ends it) remove the new file.
//
// The destination is opened for writing (not created, not truncated) before
// anything else, so the system decides whether this user may write it as it
// does for the shell's '>': a read-only file, a FIFO nobody reads, a link the
// kernel's link protection refuses are refused. Through a symbolic link the
// file it leads to is the one replaced (a dangling link's destination is
// created; on Windows the rename replaces the link itself); other hard links
// to the old file keep its old bytes.
//
// Where no new file can be made or put in place but the old one may be
// written (a directory that takes no new files, a sticky directory, a file
// mounted over the path, an owner, attribute or mode this user cannot give a
// new file), commit() writes the whole result into the old file in place,
// after the result is complete: not atomic, but the file keeps its owner,
// mode and ACLs.
//
// A path that names something other than a regular file (a device such as
// /dev/null, a terminal, a pipe) is written directly at commit(), since it
// cannot be replaced and must not be.
class output_file {
public:
    output_file() = default;
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file() { discard(); }

    // False, with nothing created, when the file cannot be made: a missing
    // or read-only directory, a path through a regular file, a directory or
    // a file at the path that this user may not write.
    bool create(const char* path);
    // Writes `size` bytes at `data`, which must stay as they are until
    // commit(), into the new file and makes it whole on the disk. False when
    // any step fails; the destination is then as it was and the new file gone.
    bool prepare(const void* data, size_t size);
    // Puts the prepared bytes in place. False when that fails; a replaced
    // destination is then as it was, one written in place may be damaged.
    bool commit();
    // Closes and removes the new file; the destination stays as it was.
    void discard();

private:
    enum class writing { nothing, new_file, in_place, directly };
    writing way_ = writing::nothing;
    const void* data_ = nullptr;
    size_t size_ = 0;
    int slot_ = -1;  // entry in the list the signal handlers remove; -1: none
#if defined(_WIN32)
    std::FILE* file_ = nullptr;  // the new file, or the destination written directly
    std::string destination_;    // the path replaced by commit()
#else
    int existing_ = -1;   // the destination, open for writing; -1 while it does not exist
    int directory_ = -1;  // the destination's directory, where the new file is
    int new_file_ = -1;
    std::string name_;    // the destination's name in that directory
#endif
};
