// One run of a program: the driver's steps around the model's loops,
// bound at build time to one coder.
#pragma once

#include <cstdio>
#include <new>

#include "IOLIB/io_ramd.h"
#include "MODEL/o0c_v2a.h"
#include "driver/container.h"
#include "driver/driver.h"
#include "driver/timing.h"

template <program_coder Coder>
int run_program(int argc, char** argv) {
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "talvorn";
    print_banner({Coder::banner.io, Coder::banner.coder, Coder::banner.model});
    run_settings settings;
    if (!parse_arguments(argc, argv, settings)) return fail("", true, program);
    std::FILE* source = nullptr;
    std::FILE* target = nullptr;
    if (!open_files(settings, program, source, target)) return EXIT_FAILED;

    timer_start();
    try {
        if (!load_source(source)) return EXIT_FAILED;
        if (settings.dir == direction::encode) {
            out_stream_allocate(2 * in_stream.len);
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
    } catch (const corrupt_input& e) {
        std::printf("%s\n", e.what());
        return EXIT_FAILED;
    } catch (const std::bad_alloc&) {
        return fail("Not enough memory for the buffers\n", false, program);
    }
    timer_stop();
    bool timing_stored = timer_report();
    if (!timing_stored) fail("\nCannot write rkgraph.tim\n", false, program);
    if (!store_target(source, target)) return EXIT_FAILED;
    return timing_stored ? 0 : EXIT_FAILED;
}
