// The model's own share: its encode loop with a coder that takes every
// interval and writes nothing, in a unit of its own as each coder's is.
#include "CODER/no_op_coder.h"
#include "perf/perf_coder_loops.h"

namespace {

// The intervals are kept from being optimised away.
struct null_coder : no_op_coder {
    uint32_t sink = 0;
    void coder_encode(uint32_t cum, uint32_t freq, uint32_t tot) { sink += cum ^ freq ^ tot; }
    void coder_flush() { benchmark::DoNotOptimize(sink); }
};

}  // namespace

void register_model_benchmark(const perf_input* in) {
    benchmark::RegisterBenchmark(("model/" + in->name).c_str(), bench_encode<null_coder>, in)->UseRealTime();
}
