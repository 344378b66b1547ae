#include "driver/driver.h"

#include <cstring>
#include <new>
#include <vector>

#include "IOLIB/io_ramd.h"
#include "MODEL/corrupt_input.h"
#include "PLATFORM/platform.h"
#include "driver/timing.h"

namespace {

const char* const DEFAULT_ENCODE_TARGET = "talvorn.ari";
const char* const DEFAULT_DECODE_TARGET = "talvorn.unp";

}  // namespace

void print_banner(const coder_banner& names) {
    std::printf("TALVORN v1.04 - a bench of order-0 entropy coders\n");
    std::printf("Includes: %s, %s, %s\n", names.io, names.coder, names.model);
}

void print_usage(const char* program) {
    std::printf("Usage:\n");
    std::printf("  ");
    platform_print_utf8(program);
    std::printf(" [e|d] [/t|/r] SourceFile [TargetFile]\n");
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

namespace {

struct failure_text {
    const char* message;
    bool with_usage;
};

failure_text text_of(run_error error) {
    switch (error) {
        case run_error::none:
        case run_error::no_source_path:
            return {"", true};
        case run_error::cannot_open_source:
            return {"Cannot open source file\n", true};
        case run_error::source_too_large:
            return {"Source file too large: it must be shorter than 2147483648 bytes\n", false};
        case run_error::same_file:
            return {"Source and target are the same file\n", true};
        case run_error::cannot_create_target:
            return {"Cannot create target file\n", true};
        case run_error::cannot_read_source:
            return {"Cannot read source file\n", false};
        case run_error::out_of_memory:
            return {"Not enough memory for the buffers\n", false};
        case run_error::corrupt_input:
            return {nullptr, false};
        case run_error::cannot_write_target:
            return {"Cannot write target file\n", false};
        case run_error::cannot_write_timing:
            // The timing line before it has no line end.
            return {"\nCannot write rkgraph.tim\n", false};
    }
    return {"", true};
}

}  // namespace

int report_failure(run_error error, const char* program) {
    failure_text text = text_of(error);
    if (text.message == nullptr) {
        std::printf("%s\n", CORRUPT_INPUT_MESSAGE);
    } else {
        std::printf("%s", text.message);
    }
    if (text.with_usage) print_usage(program);
    return EXIT_FAILED;
}

run_error open_files(const run_settings& settings, run_files& files) {
    file_facts facts;
    files.source = platform_open_source(settings.source, facts);
    if (files.source == nullptr) return run_error::cannot_open_source;
    // A directory opens for reading on some systems but holds no bytes to
    // read, and a device or pipe has no size to take: neither is a source.
    if (facts.kind == file_kind::directory || facts.kind == file_kind::other) {
        return run_error::cannot_open_source;
    }
    if (facts.size > MAX_SOURCE_SIZE) return run_error::source_too_large;
    // Refused even though the target no longer overwrites the source before
    // it is read: such a command line is almost always a mistake.
    if (platform_same_file(files.source, settings.target)) return run_error::same_file;
    if (timing_mode == 2) {
        // "rkgraph.tim" is one more file the run writes: as the source it is
        // the same file as one of the run's targets, and as the target it is
        // a file the run cannot create for its result.
        if (platform_same_file(files.source, CYCLES_FILE)) return run_error::same_file;
        if (platform_same_destination(settings.target, CYCLES_FILE)) return run_error::cannot_create_target;
    }
    if (!files.target.create(settings.target)) return run_error::cannot_create_target;
    return run_error::none;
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

run_error load_source(std::FILE* source) {
    uint32_t size = 0;
    if (!file_size(source, size)) return run_error::cannot_read_source;
    uint8_t* data = in_stream_allocate(size);
    if (std::fread(data, 1, size, source) != size) return run_error::cannot_read_source;
    int next = std::fgetc(source);
    if (next == EOF) return std::ferror(source) ? run_error::cannot_read_source : run_error::none;
    // More than the size said: the rest, then the whole again in one buffer.
    std::vector<uint8_t> whole(data, data + size);
    whole.push_back(static_cast<uint8_t>(next));
    constexpr size_t CHUNK = size_t{1} << 16;
    for (size_t got = CHUNK; got == CHUNK;) {
        if (whole.size() > MAX_SOURCE_SIZE) return run_error::source_too_large;
        size_t end = whole.size();
        whole.resize(end + CHUNK);
        got = std::fread(whole.data() + end, 1, CHUNK, source);
        whole.resize(end + got);
    }
    if (std::ferror(source)) return run_error::cannot_read_source;
    if (whole.size() > MAX_SOURCE_SIZE) return run_error::source_too_large;
    in_stream_load(whole.data(), static_cast<uint32_t>(whole.size()));
    return run_error::none;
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

run_error store_target(run_files& files) {
    std::fclose(files.source);
    files.source = nullptr;
    if (!files.target.prepare(out_stream.data, out_stream.len)) return run_error::cannot_write_target;
    std::fflush(stdout);
    if (timing_mode == 2 && !files.cycles.commit()) return run_error::cannot_write_timing;
    return files.target.commit() ? run_error::none : run_error::cannot_write_target;
}
