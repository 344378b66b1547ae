#include "bench/machine.h"

#include <fstream>
#include <string>

#ifndef TALVORN_BENCH_FLAGS
#define TALVORN_BENCH_FLAGS "unknown flags"
#endif

namespace {

// The processor's name where the system lists it in a text file; portable
// code that finds nothing elsewhere.
std::string cpu_name() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("model name", 0) != 0) continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) break;
        size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? "unknown processor" : line.substr(start);
    }
    return "unknown processor";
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
    m.cpu = cpu_name();
    m.compiler = compiler_name();
    m.flags = TALVORN_BENCH_FLAGS;
    return m;
}
