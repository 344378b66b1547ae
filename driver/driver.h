// The steps of a run that do not depend on the coder: console texts, the
// argument scan, the files, the container header.
#pragma once

#include <cstdint>
#include <cstdio>

struct module_names {
    const char* io;
    const char* coder;
    const char* model;
};

enum class direction { encode, decode };

struct run_settings {
    direction dir = direction::encode;
    const char* source = nullptr;
    const char* target = nullptr;
};

// Exit status of every failure; the shell sees 255.
constexpr int EXIT_FAILED = -1;

// Largest source that the container can describe: the length is 32 bits and
// the encoder's capacity twice that.
constexpr uint64_t MAX_SOURCE_SIZE = (uint64_t{1} << 31) - 1;

void print_banner(const module_names& names);
void print_usage(const char* program);

// Scans the arguments after the program name; sets timing_mode and fills
// `settings`. Returns false when no source path is found.
bool parse_arguments(int argc, char** argv, run_settings& settings);

// Prints `message` (and the usage block when `with_usage`), returns
// EXIT_FAILED.
int fail(const char* message, bool with_usage, const char* program);

// Opens the source and creates the target, in that order, checking that they
// are two different files before the target is truncated. On failure prints
// its message and returns false; the files opened so far stay open until the
// process ends.
bool open_files(const run_settings& settings, const char* program, std::FILE*& source,
                std::FILE*& target);

// Seeks to the end, takes the position, seeks back.
bool file_size(std::FILE* f, uint32_t& size);

// Loads the whole source into in_stream with one read. Prints the failure.
bool load_source(std::FILE* source);

// The container's header: the uncompressed length, 4 bytes little-endian.
constexpr uint32_t HEADER_BYTES = 4;
void write_header(uint32_t length);
// Returns false when the source is too short to hold a header.
bool read_header(uint32_t& length);

// Writes out_stream with one write and closes both files. Prints the failure.
bool store_target(std::FILE* source, std::FILE* target);
