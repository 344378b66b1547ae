#include "PLATFORM/platform_bench.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sched.h>
#endif

std::string platform_pin_to_processor(unsigned processor) {
#if defined(__linux__)
    if (processor >= CPU_SETSIZE) return "no such processor";
    // The processors the bench was started on (taskset, a container's
    // share) bound the choice: the call itself would let it leave them.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && !CPU_ISSET(processor, &allowed)) {
        return "not one of the processors this process may run on";
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        if (errno == EINVAL) return "the system has no such processor, or does not let this process use it";
        return std::strerror(errno);
    }
    return "";
#else
    (void)processor;
    return "pinning to a processor is not supported on this system";
#endif
}

namespace {

// The whole text of one of the system's files, read to its end (the files of
// /proc say their size is 0), or "" where there is no such file.
std::string system_file_text(const char* path) {
    std::string text;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
    std::fclose(f);
    return text;
}

// The value of the first line "KEY<blanks>: value" of the system's processor
// list `info`, or "" (no such line, or no list).
std::string cpuinfo_field(const std::string& info, const std::string& key) {
    for (size_t start = 0; start < info.size();) {
        size_t end = info.find('\n', start);
        if (end == std::string::npos) end = info.size();
        const std::string line = info.substr(start, end - start);
        start = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos || line.rfind(key, 0) != 0) continue;
        if (line.find_first_not_of(" \t", key.size()) != colon) continue;
        const size_t value = line.find_first_not_of(" \t", colon + 1);
        return value == std::string::npos ? "" : line.substr(value);
    }
    return "";
}

}  // namespace

std::string platform_processor_name() {
    const std::string info = system_file_text("/proc/cpuinfo");
    std::string name = cpuinfo_field(info, "model name");
    if (name.empty()) name = "unknown processor";
    const std::string family = cpuinfo_field(info, "cpu family"), model = cpuinfo_field(info, "model");
    if (!family.empty() && !model.empty()) name += " (family " + family + " model " + model + ")";
    return name;
}

uint64_t platform_minor_faults() {
    // /proc/self/stat: pid (comm) state ppid ... with minflt the 10th field;
    // comm may hold blanks, so the fields are counted after its ')'.
    const std::string text = system_file_text("/proc/self/stat");
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    const char* field = text.c_str() + close + 1;
    for (int i = 3; i < 10; ++i) {
        field += std::strspn(field, " ");
        field += std::strcspn(field, " ");
    }
    field += std::strspn(field, " ");
    if (*field < '0' || *field > '9') return 0;
    return std::strtoull(field, nullptr, 10);
}
