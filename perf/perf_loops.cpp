// Speed of the model's two loops with each coder, in memory, as the
// programs run them (no files, no container). Inputs are the files named
// on the command line after the benchmark flags; without any, two generated
// inputs stand in: skewed text-like bytes and flat bytes.
//
// Counters: MB/s (10^6 bytes of uncompressed data per second) and cyc/B
// (time-stamp counter ticks per uncompressed byte). `model` is the encode
// loop with a coder that does nothing: the model's own share.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CODER/all_coders.h"
#include "IOLIB/io_ramd.h"
#include "MODEL/o0c_v2a.h"
#include "PLATFORM/platform.h"
#include "tests/coder_harness.h"
#include "CODER/no_op_coder.h"

namespace {

struct perf_input {
    std::string name;
    bytes data;
};

// Takes every interval and writes nothing; the intervals are kept from being
// optimised away.
struct null_coder : no_op_coder {
    static constexpr const char* name = "model";
    uint32_t sink = 0;
    void coder_encode(uint32_t cum, uint32_t freq, uint32_t tot) { sink += cum ^ freq ^ tot; }
    void coder_flush() { benchmark::DoNotOptimize(sink); }
};

void set_counters(benchmark::State& state, size_t len, uint64_t cycles) {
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

template <class Coder>
void bench_encode(benchmark::State& state, const perf_input* in) {
    load_input(in->data);
    out_stream_allocate(static_cast<uint32_t>(2 * in->data.size()));
    Coder coder{};
    set_counters(state, in->data.size(), timed_loops(state, [&] { encode_file(coder); }));
}

template <class Coder>
void bench_decode(benchmark::State& state, const perf_input* in) {
    load_input(encode_payload<Coder>(in->data));
    out_stream_allocate(static_cast<uint32_t>(in->data.size()));
    Coder coder{};
    uint64_t cycles = timed_loops(state, [&] { decode_file(coder); });
    if (bytes(out_stream.data, out_stream.data + out_stream.len) != in->data) {
        state.SkipWithError("decoded bytes differ from the input");
    }
    set_counters(state, in->data.size(), cycles);
}

template <class Coder>
void register_coder(const perf_input* in) {
    std::string tail = std::string("/") + Coder::name + "/" + in->name;
    benchmark::RegisterBenchmark(("encode" + tail).c_str(), bench_encode<Coder>, in)->UseRealTime();
    benchmark::RegisterBenchmark(("decode" + tail).c_str(), bench_decode<Coder>, in)->UseRealTime();
}

template <class... Coders>
void register_all(const perf_input* in, std::tuple<Coders...>*) {
    benchmark::RegisterBenchmark((std::string(null_coder::name) + "/" + in->name).c_str(), bench_encode<null_coder>, in)
        ->UseRealTime();
    (register_coder<Coders>(in), ...);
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

// Deterministic stand-ins: a skewed distribution over a few dozen values and a
// near-uniform one over all 256, 1 MB each.
std::vector<perf_input> generated_inputs() {
    constexpr size_t size = 1000000;
    perf_input text{"generated_text", bytes(size)};
    perf_input flat{"generated_flat", bytes(size)};
    uint32_t x = 0x9E3779B9;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        uint32_t a = x & 0xFF, b = (x >> 8) & 0xFF;
        text.data[i] = static_cast<uint8_t>(' ' + (a * b >> 10));  // skewed toward low offsets
        flat.data[i] = static_cast<uint8_t>(x >> 24);
    }
    return {text, flat};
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
