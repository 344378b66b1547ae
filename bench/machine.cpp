#include "bench/machine.h"

#include <chrono>
#include <string>
#include <thread>

#include "MODEL/model_width.h"
#include "PLATFORM/platform_bench.h"
#include "bench/timing_stats.h"

#ifndef TALVORN_BENCH_FLAGS
#define TALVORN_BENCH_FLAGS "unknown flags"
#endif

namespace {

// Counter ticks over 50 ms of the clock: the rate at which cycles/B counts.
double measured_tsc_hz() {
    span_samples s;
    const span_start start = span_begin();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    span_end(start, s);
    return s.cycles[0] / s.seconds[0];
}

std::string compiler_name() {
#if defined(__clang__)
    return "clang " __clang_version__;
#elif defined(__GNUC__)
    return "g++ " __VERSION__;
#elif defined(_MSC_VER)
    return "MSVC " + std::to_string(_MSC_VER);
#else
    return "unknown compiler";
#endif
}

}  // namespace

machine_facts describe_machine() {
    machine_facts m;
    m.cpu = platform_processor_name();
    m.tsc_hz = measured_tsc_hz();
    m.compiler = compiler_name();
    m.flags = TALVORN_BENCH_FLAGS;
    m.encode_width = model_width_bits(model_widths().encode);
    m.decode_width = model_width_bits(model_widths().decode);
    return m;
}
