#include "bench/machine.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "MODEL/model_width.h"
#include "bench/timing_stats.h"

#ifndef TALVORN_BENCH_FLAGS
#define TALVORN_BENCH_FLAGS "unknown flags"
#endif

namespace {

// The value of the first line "KEY<blanks>: value" of the system's processor
// list, or "" (no such line, or no list: portable code that finds nothing).
std::string cpuinfo_field(const std::string& key) {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || line.rfind(key, 0) != 0) continue;
        if (line.find_first_not_of(" \t", key.size()) != colon) continue;
        const size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? "" : line.substr(start);
    }
    return "";
}

// "name (family F model M)", as far as the system tells.
std::string cpu_description() {
    std::string name = cpuinfo_field("model name");
    if (name.empty()) name = "unknown processor";
    const std::string family = cpuinfo_field("cpu family"), model = cpuinfo_field("model");
    if (!family.empty() && !model.empty()) name += " (family " + family + " model " + model + ")";
    return name;
}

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
    m.cpu = cpu_description();
    m.tsc_hz = measured_tsc_hz();
    m.compiler = compiler_name();
    m.flags = TALVORN_BENCH_FLAGS;
    m.encode_width = model_width_bits(model_widths().encode);
    m.decode_width = model_width_bits(model_widths().decode);
    return m;
}
