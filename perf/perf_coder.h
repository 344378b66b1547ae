// The Google Benchmark entries of one coder's two loops. Each coder's are
// compiled in a unit of their own that the build writes
// (perf_unit_<name>.cpp), as each program and the bench's measured loops are
// (bench/coder_unit.h says why); perf_loops.cpp sees only these declarations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct perf_input {
    std::string name;
    std::vector<uint8_t> data;
};

// Registers "encode/<coder>/<input>" and "decode/<coder>/<input>".
template <class Coder>
void register_coder_benchmarks(const perf_input* in);

// Registers "model/<input>": the encode loop with a coder that does nothing,
// the model's own share (perf_model.cpp).
void register_model_benchmark(const perf_input* in);
