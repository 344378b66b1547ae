// Speed of the model's two loops with each coder, in memory, as the
// programs run them (no files, no container). Inputs are the files named
// on the command line after the benchmark flags; without any, two generated
// inputs stand in: text-like bytes and uniform ones.
//
// Each coder's loops are timed in a unit of their own (perf/perf_coder.h);
// `model` is the encode loop with a coder that does nothing: the model's own
// share.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "CODER/all_coders.h"
#include "generators/generated_inputs.h"
#include "perf/perf_coder.h"

namespace {

using bytes = std::vector<uint8_t>;

template <class... Coders>
void register_all(const perf_input* in, std::tuple<Coders...>*) {
    register_model_benchmark(in);
    (register_coder_benchmarks<Coders>(in), ...);
}

bool read_file(const char* path, bytes& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    uint8_t chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

std::string base_name(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Deterministic stand-ins, 1 MB each.
std::vector<perf_input> generated_inputs() {
    constexpr size_t size = 1000000;
    return {{"generated_text", generate_input(input_kind::text, size, 1)},
            {"generated_flat", generate_input(input_kind::random, size, 1)}};
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<perf_input> inputs;
    for (int i = 1; i < argc; ++i) {
        perf_input in{base_name(argv[i]), {}};
        if (!read_file(argv[i], in.data)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 2;
        }
        inputs.push_back(std::move(in));
    }
    if (inputs.empty()) inputs = generated_inputs();
    for (const perf_input& in : inputs) register_all(&in, static_cast<all_coders*>(nullptr));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
