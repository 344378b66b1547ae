#include "driver/driver.h"

#include <cstring>
#include <new>

#include "IOLIB/io_ramd.h"
#include "driver/platform.h"
#include "driver/timing.h"

namespace {

const char* const DEFAULT_ENCODE_TARGET = "talvorn.ari";
const char* const DEFAULT_DECODE_TARGET = "talvorn.unp";

}  // namespace

void print_banner(const module_names& names) {
    std::printf("TALVORN v1.04 - a bench of order-0 entropy coders\n");
    std::printf("Includes: %s, %s, %s\n", names.io, names.coder, names.model);
}

void print_usage(const char* program) {
    std::printf("Usage:\n");
    std::printf("  %s [e|d] [/t|/r] SourceFile [TargetFile]\n", program);
    std::printf("  /t - Show the number of CPU clocks spent by coding\n");
    std::printf("  /r - As previous, but write it to file yet\n");
}

bool parse_arguments(int argc, char** argv, run_settings& settings) {
    int i = 1;
    for (; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "e") == 0) {
            settings.dir = direction::encode;
        } else if (std::strcmp(arg, "d") == 0) {
            settings.dir = direction::decode;
        } else if (std::strcmp(arg, "/t") == 0) {
            timing_mode = 1;
        } else if (std::strcmp(arg, "/r") == 0) {
            timing_mode = 2;
        } else {
            break;
        }
    }
    if (i >= argc) return false;
    settings.source = argv[i];
    if (i + 1 < argc) {
        settings.target = argv[i + 1];
    } else {
        settings.target =
            settings.dir == direction::encode ? DEFAULT_ENCODE_TARGET : DEFAULT_DECODE_TARGET;
    }
    return true;
}

int fail(const char* message, bool with_usage, const char* program) {
    std::printf("%s", message);
    if (with_usage) print_usage(program);
    return EXIT_FAILED;
}

bool open_files(const run_settings& settings, const char* program, std::FILE*& source,
                std::FILE*& target) {
    source = std::fopen(settings.source, "rb");
    if (source == nullptr) return fail("Cannot open source file\n", true, program), false;
    // A directory opens for reading on some systems but holds no bytes to
    // read, and a device or pipe has no size to take: neither is a source.
    file_facts facts = platform_file_facts(source);
    if (facts.kind == file_kind::directory || facts.kind == file_kind::other) {
        return fail("Cannot open source file\n", true, program), false;
    }
    if (facts.size > MAX_SOURCE_SIZE) {
        return fail("Source file too large: it must be shorter than 2147483648 bytes\n", false,
                    program),
               false;
    }
    // Creating the target truncates it; were it the source, the source would
    // be lost before it is read.
    if (platform_same_file(source, settings.target)) {
        return fail("Source and target are the same file\n", true, program), false;
    }
    target = std::fopen(settings.target, "wb");
    if (target == nullptr) return fail("Cannot create target file\n", true, program), false;
    return true;
}

bool file_size(std::FILE* f, uint32_t& size) {
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    long end = std::ftell(f);
    if (std::fseek(f, 0, SEEK_SET) != 0 || end < 0 || static_cast<uint64_t>(end) > MAX_SOURCE_SIZE) {
        return false;
    }
    size = static_cast<uint32_t>(end);
    return true;
}

bool load_source(std::FILE* source) {
    uint32_t size = 0;
    if (!file_size(source, size)) return fail("Cannot read source file\n", false, nullptr), false;
    uint8_t* data = in_stream_allocate(size);
    if (std::fread(data, 1, size, source) != size) {
        return fail("Cannot read source file\n", false, nullptr), false;
    }
    return true;
}

void write_header(uint32_t length) {
    out_stream_reserve(HEADER_BYTES);
    for (uint32_t i = 0; i < HEADER_BYTES; ++i) put_byte(static_cast<uint8_t>(length >> (8 * i)));
}

bool read_header(uint32_t& length) {
    if (in_stream.len - in_stream.pos < HEADER_BYTES) return false;
    length = 0;
    for (uint32_t i = 0; i < HEADER_BYTES; ++i) length |= uint32_t{get_byte()} << (8 * i);
    return true;
}

bool store_target(std::FILE* source, std::FILE* target) {
    bool written = std::fwrite(out_stream.data, 1, out_stream.len, target) == out_stream.len;
    std::fclose(source);
    bool closed = std::fclose(target) == 0;
    if (!written || !closed) return fail("Cannot write target file\n", false, nullptr), false;
    return true;
}
