#include "driver/driver.h"

#include <cstring>
#include <new>

#include "IOLIB/io_ramd.h"
#include "MODEL/corrupt_input.h"
#include "PLATFORM/platform.h"
#include "container/source_file.h"
#include "talvorn_version.h"

namespace {

const char* const DEFAULT_ENCODE_TARGET = "talvorn.ari";
const char* const DEFAULT_DECODE_TARGET = "talvorn.unp";

}  // namespace

void print_banner(const coder_banner& names) {
    std::printf("TALVORN v" TALVORN_VERSION " - a bench of order-0 entropy coders\n");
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
            settings.timing_mode = timing::shown;
        } else if (std::strcmp(arg, "/r") == 0) {
            settings.timing_mode = timing::shown_and_stored;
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
    if (settings.timing_mode == timing::shown_and_stored) {
        // "rkgraph.tim" is one more file the run writes: as the source it is
        // the same file as one of the run's targets, and as the target it is
        // a file the run cannot create for its result.
        if (platform_same_file(files.source, CYCLES_FILE)) return run_error::same_file;
        if (platform_same_destination(settings.target, CYCLES_FILE)) return run_error::cannot_create_target;
    }
    if (!files.target.create(settings.target)) return run_error::cannot_create_target;
    return run_error::none;
}

run_error store_target(const run_settings& settings, run_files& files) {
    std::fclose(files.source);
    files.source = nullptr;
    if (!files.target.prepare(out_stream.data, out_stream.len)) return run_error::cannot_write_target;
    std::fflush(stdout);
    if (settings.timing_mode != timing::shown_and_stored) {
        return files.target.commit() ? run_error::none : run_error::cannot_write_target;
    }
    switch (commit_in_order(files.cycles, files.target)) {
        case committed::both: return run_error::none;
        case committed::not_first: return run_error::cannot_write_timing;
        case committed::not_second: return run_error::cannot_write_target;
    }
    return run_error::cannot_write_target;
}
