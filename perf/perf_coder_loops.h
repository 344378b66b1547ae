// The definitions behind perf_coder.h, for the build's one unit per coder
// and the model's unit.
//
// Counters: MB/s (10^6 bytes of uncompressed data per second) and cyc/B
// (time-stamp counter ticks per uncompressed byte).
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "IOLIB/io_ramd.h"
#include "MODEL/o0c_v2a.h"
#include "PLATFORM/platform.h"
#include "container/container_format.h"
#include "perf/perf_coder.h"

inline void set_counters(benchmark::State& state, size_t len, uint64_t cycles) {
    double total = static_cast<double>(state.iterations()) * static_cast<double>(len);
    state.counters["MB/s"] = benchmark::Counter(total / 1e6, benchmark::Counter::kIsRate);
    state.counters["cyc/B"] = static_cast<double>(cycles) / total;
    state.SetBytesProcessed(static_cast<int64_t>(total));
}

// Runs `loop` once per benchmark iteration over the streams as they stand,
// rewound each time; returns the time-stamp counter ticks the loops took.
template <class Loop>
uint64_t timed_loops(benchmark::State& state, Loop loop) {
    uint64_t cycles = 0;
    for (auto _ : state) {
        in_stream_rewind();
        out_stream_rewind();
        uint64_t t0 = platform_cycle_counter();
        loop();
        cycles += platform_cycle_counter() - t0;
    }
    return cycles;
}

// in_stream: the input; out_stream: the room a program's encoding starts with.
inline void load_for_encode(const std::vector<uint8_t>& data) {
    in_stream_load(data.data(), static_cast<uint32_t>(data.size()));
    out_stream_allocate(encode_capacity(static_cast<uint32_t>(data.size())));
}

template <class Coder>
void bench_encode(benchmark::State& state, const perf_input* in) {
    load_for_encode(in->data);
    Coder coder{};
    set_counters(state, in->data.size(), timed_loops(state, [&] { encode_file(coder); }));
}

template <class Coder>
void bench_decode(benchmark::State& state, const perf_input* in) {
    load_for_encode(in->data);
    {
        Coder encoder{};
        encode_file(encoder);
    }
    const std::vector<uint8_t> payload(out_stream.data, out_stream.data + out_stream.len);
    in_stream_load(payload.data(), static_cast<uint32_t>(payload.size()));
    out_stream_allocate(static_cast<uint32_t>(in->data.size()));
    Coder coder{};
    uint64_t cycles = timed_loops(state, [&] { decode_file(coder); });
    if (std::vector<uint8_t>(out_stream.data, out_stream.data + out_stream.len) != in->data) {
        state.SkipWithError("decoded bytes differ from the input");
    }
    set_counters(state, in->data.size(), cycles);
}

template <class Coder>
void register_coder_benchmarks(const perf_input* in) {
    std::string tail = std::string("/") + Coder::name + "/" + in->name;
    benchmark::RegisterBenchmark(("encode" + tail).c_str(), bench_encode<Coder>, in)->UseRealTime();
    benchmark::RegisterBenchmark(("decode" + tail).c_str(), bench_decode<Coder>, in)->UseRealTime();
}
