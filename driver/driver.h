// The steps of a program's run that do not depend on the coder: console
// texts, the argument scan, the program's files. Each step that can fail
// returns what went wrong; report_failure is the one place that prints it.
// Only the programs link them (talvorn_program).
#pragma once

#include <cstdint>
#include <cstdio>

#include "MODEL/coder_interface.h"
#include "driver/timing.h"
#include "output/output_file.h"

enum class direction { encode, decode };

struct run_settings {
    direction dir = direction::encode;
    const char* source = nullptr;
    const char* target = nullptr;
    timing timing_mode = timing::none;
};

// Exit status of every failure; the shell sees 255.
constexpr int EXIT_FAILED = -1;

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

// Scans the arguments after the program name into `settings`. Returns
// false when no source path is found.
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

// Writes out_stream with one write into the target's new file (or reserves
// its room where the target is written in place), flushes the console (a
// closed pipe on standard output ends the run here, before anything is
// replaced), then puts "rkgraph.tim", if `settings` asked for it, and the
// target in place, in that order, taking "rkgraph.tim" back where the
// target fails.
run_error store_target(const run_settings& settings, run_files& files);
