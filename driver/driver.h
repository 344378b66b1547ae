// The steps of a run that do not depend on the coder: console texts, the
// argument scan, the files, the container header. Each step that can fail
// returns what went wrong; report_failure is the one place that prints it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "MODEL/coder_interface.h"
#include "driver/output_file.h"

enum class direction { encode, decode };

struct run_settings {
    direction dir = direction::encode;
    const char* source = nullptr;
    const char* target = nullptr;
};

// Exit status of every failure; the shell sees 255.
constexpr int EXIT_FAILED = -1;

// Largest source that the container can describe: the length is 32 bits, and
// twice it must fit in 32 bits too.
constexpr uint64_t MAX_SOURCE_SIZE = (uint64_t{1} << 31) - 1;

enum class run_error {
    none,
    no_source_path,
    cannot_open_source,
    source_too_large,
    same_file,
    cannot_create_target,
    cannot_read_source,
    out_of_memory,
    corrupt_input,
    cannot_write_target,
    cannot_write_timing,
};

void print_banner(const coder_banner& names);
void print_usage(const char* program);

// Prints the message of `error`, and the usage block where that message
// has one; returns EXIT_FAILED.
int report_failure(run_error error, const char* program);

// Scans the arguments after the program name; sets timing_mode and fills
// `settings`. Returns false when no source path is found.
bool parse_arguments(int argc, char** argv, run_settings& settings);

// The files of a run. The target and "rkgraph.tim" are written beside their
// destinations and put in place only in store_target, so a run that fails
// or is interrupted leaves them as they were.
struct run_files {
    std::FILE* source = nullptr;
    output_file target;
    output_file cycles;  // "rkgraph.tim", for "/r"
    ~run_files() {
        if (source != nullptr) std::fclose(source);
    }
};

// Opens the source and creates the target, in that order, checking that they
// are two different files, and with "/r" that neither is "rkgraph.tim".
run_error open_files(const run_settings& settings, run_files& files);

// Seeks to the end, takes the position, seeks back.
bool file_size(std::FILE* f, uint32_t& size);

// Loads the whole source into in_stream: one read of the size the file
// reports, and reads beyond it to the end of a file whose size says less than
// it holds (those of /proc say 0). A file that gives fewer bytes than its
// size changed while it was read, and is not taken.
run_error load_source(std::FILE* source);

// The container's header: the uncompressed length, 4 bytes little-endian.
constexpr uint32_t HEADER_BYTES = 4;

// The room an encoding starts with. The model codes no byte in more than 11
// bits (no count falls below 1 of a total of at most 2048) and a new byte in
// at most 20, so one and a half times the input plus a fixed allowance for
// the header, the escapes and the flush leaves a wide margin for the coders'
// rounding (the worst input known takes 1.16 times its length); out_stream
// grows should a coder ever need more. Less than twice the input, it lets a
// 32-bit address space hold larger inputs.
constexpr uint32_t encode_capacity(uint32_t length) { return length + length / 2 + 4096; }
void write_header(uint32_t length);
// Returns false when the source is too short to hold a header.
bool read_header(uint32_t& length);

// Writes out_stream with one write into the target's new file, flushes the
// console (a closed pipe on standard output ends the run here, before
// anything is replaced), then puts "rkgraph.tim", if it was written, and the
// target in place, in that order.
run_error store_target(run_files& files);
