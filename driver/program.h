// One run of a program: the driver's steps around the model's loops, bound at
// build time to one coder.
#pragma once

#include <cstdio>
#include <new>

#include "IOLIB/io_ramd.h"
#include "MODEL/o0c_v2a.h"
#include "PLATFORM/platform.h"
#include "container/container.h"
#include "container/source_file.h"
#include "driver/driver.h"
#include "driver/timing.h"

// Loads the source and codes it into out_stream; the timed part of a run.
template <order0_coder Coder>
run_error code_source(direction dir, std::FILE* source) {
    try {
        switch (load_source(source)) {
            case source_read::whole: break;
            case source_read::failed: return run_error::cannot_read_source;
            case source_read::too_large: return run_error::source_too_large;
        }
        if (dir == direction::encode) {
            out_stream_allocate(encode_capacity(in_stream.len));
            std::printf("Encoding...");
            std::fflush(stdout);
            encode_container<Coder>();
            std::printf("\rEncoded Successfully.\n");
        } else {
            std::printf("Decoding...");
            std::fflush(stdout);
            decode_container<Coder>();
            std::printf("\rDecoded Successfully.\n");
        }
    } catch (const corrupt_input&) {
        return run_error::corrupt_input;
    } catch (const std::bad_alloc&) {
        return run_error::out_of_memory;
    }
    return run_error::none;
}

// Every failure returns before the target is put in place: the destructor of
// `files` then removes what was written, and the target is as it was. A
// model width forced in the environment that cannot run (model_width.h) is
// refused before any file is opened.
template <program_coder Coder>
int run_program(int argc, char** argv) {
    platform_open_standard_streams();
    platform_utf8_arguments(argc, argv);
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "talvorn";
    print_banner(Coder::banner);
    if (const char* refused = model_widths().refused) {
        std::fprintf(stderr, "%s\n", refused);
        return EXIT_FAILED;
    }
    run_settings settings;
    if (!parse_arguments(argc, argv, settings)) return report_failure(run_error::no_source_path, program);
    run_files files;
    if (run_error error = open_files(settings, files); error != run_error::none) {
        return report_failure(error, program);
    }

    timer_start(settings.timing_mode);
    if (run_error error = code_source<Coder>(settings.dir, files.source); error != run_error::none) {
        return report_failure(error, program);
    }
    timer_stop(settings.timing_mode);
    if (!timer_report(settings.timing_mode, files.cycles)) {
        return report_failure(run_error::cannot_write_timing, program);
    }
    if (run_error error = store_target(settings, files); error != run_error::none) return report_failure(error, program);
    return 0;
}
