#include "bench/machine.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "MODEL/model_width.h"
#include "PLATFORM/platform_bench.h"
#include "bench/span_clock.h"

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
    // The sleep may overrun; dividing by the measured seconds, not by 50 ms, keeps the rate right.
    return s.cycles[0] / s.seconds[0];
}

std::string compiler_name() {
#if defined(__clang__)
    // Clang defines __GNUC__ too, so it has to be tested first.
    return "clang " __clang_version__;
#elif defined(__GNUC__)
    return "g++ " __VERSION__;
#elif defined(_MSC_VER)
    return "MSVC " + std::to_string(_MSC_VER);
#else
    return "unknown compiler";
#endif
}

// The first line of a file the system describes itself in (Linux's /proc
// and /sys); "" where there is none, as on other systems.
std::string first_line(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The value of the first "key : value" line of /proc/cpuinfo with this key.
std::string cpuinfo_value(const std::string& key) {
    std::ifstream file("/proc/cpuinfo");
    for (std::string line; std::getline(file, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name != key) continue;
        const size_t value = line.find_first_not_of(' ', colon + 1);
        return value == std::string::npos ? "" : line.substr(value);
    }
    return "";
}

// The boost of the frequency: on (1) or off (0) where the system says.
std::string boost_state() {
    for (const char* path : {"/sys/devices/system/cpu/cpufreq/boost",
                             "/sys/devices/system/cpu/intel_pstate/no_turbo"}) {
        const std::string v = first_line(path);
        if (v.empty()) continue;
        const bool no_turbo = std::string(path).find("no_turbo") != std::string::npos;
        return (v == "1") != no_turbo ? "on" : "off";
    }
    return "";
}

// The load average over the last minute, where the system says.
std::optional<double> load_average() {
    std::istringstream fields(first_line("/proc/loadavg"));
    double one_minute = 0;
    if (fields >> one_minute) return one_minute;
    return std::nullopt;
}

// The most memory the process has had resident so far; 0 where unknown.
uint64_t peak_resident_bytes() {
    std::ifstream file("/proc/self/status");
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("VmHWM:", 0) != 0) continue;
        std::istringstream fields(line.substr(6));
        uint64_t kib = 0;
        if (fields >> kib) return kib * 1024;
    }
    return 0;
}

}  // namespace

machine_facts describe_machine(int pinned_cpu) {
    machine_facts m;
    m.cpu = platform_processor_name();
    m.tsc_hz = measured_tsc_hz();
    m.pinned_cpu = pinned_cpu;
    m.compiler = compiler_name();
    m.flags = TALVORN_BENCH_FLAGS;
    m.encode_width = model_width_bits(model_widths().encode);
    m.decode_width = model_width_bits(model_widths().decode);
    m.kernel = first_line("/proc/sys/kernel/osrelease");
    m.microcode = cpuinfo_value("microcode");
    const std::string cpu_dir =
        "/sys/devices/system/cpu/cpu" + std::to_string(pinned_cpu < 0 ? 0 : pinned_cpu) + "/cpufreq/";
    m.governor = first_line(cpu_dir + "scaling_governor");
    m.boost = boost_state();
    m.processors = std::thread::hardware_concurrency();
    m.load_start = load_average();
    return m;
}

void finish_machine(machine_facts& m) {
    m.load_end = load_average();
    m.peak_resident_bytes = peak_resident_bytes();
}
