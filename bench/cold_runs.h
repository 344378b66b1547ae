// Runs as a program makes them: the source read from a file into a fresh
// buffer and a fresh output buffer allocated inside the timed span, then
// the container steps, as the programs' timed span covers them (their
// console messages aside). The warm rows reuse their buffers from run to run;
// the difference is what reading and first touching the buffers cost.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "PLATFORM/platform_bench.h"
#include "bench/coder_memory.h"
#include "bench/measure.h"
#include "bench/span_clock.h"
#include "container/container.h"
#include "container/source_file.h"

// The input that in_stream holds, in a temporary file, and a second file for
// each coder's container. The process-wide streams are the programs' own
// buffers during cold runs: no input_session may be alive meanwhile.
class cold_files {
public:
    explicit cold_files(std::string input_name);
    ~cold_files();
    cold_files(const cold_files&) = delete;
    cold_files& operator=(const cold_files&) = delete;

    std::FILE* source();     // rewound
    std::FILE* container();  // rewound; the first encode run's container
    // Keeps the first run's container (checked to be as long as the warm
    // runs' one); checks later ones have the same length.
    void end_encode(bool first_run, uint64_t container_bytes, const char* coder);
    void end_decode(bool verify, const char* coder);
    [[noreturn]] void failed(const char* coder, const std::string& what);

private:
    std::string name_;
    std::vector<uint8_t> original_;
    std::FILE* source_;
    std::FILE* container_;
};

struct cold_samples {
    span_samples spans;
    uint64_t faults = 0;
};

// One run: the file loaded into a fresh in_stream, then `steps`, the span
// and the page faults taken around both.
template <class Steps>
void cold_run(cold_files& files, std::FILE* file, cold_samples& s, bool timed, const char* coder, Steps steps) {
    const uint64_t faults = platform_minor_faults();
    const span_start start = span_begin();
    const bool loaded = load_source(file) == source_read::whole;
    if (loaded) steps();
    if (timed) {
        span_end(start, s.spans);
        s.faults += platform_minor_faults() - faults;
    }
    if (!loaded) files.failed(coder, "cannot read its file back");
}

// Cold runs of `Coder`: encode and decode in turn, as measure_coder does.
template <class Coder>
void measure_cold(cold_files& files, const run_plan& plan, coder_measurement& m) {
    cold_samples encode, decode;
    for (uint32_t run = 0;; ++run) {
        const bool timed = run >= plan.warmup;
        cold_run(files, files.source(), encode, timed, Coder::name, [] {
            out_stream_allocate(encode_capacity(in_stream.len));
            encode_container<Coder>();
        });
        m.memory.encode_peak_bytes = stream_buffer_bytes() + MODEL_ENCODE_BYTES + coder_state_bytes<Coder>();
        files.end_encode(run == 0, m.container_bytes, Coder::name);
        cold_run(files, files.container(), decode, timed, Coder::name, [&] {
            try {
                decode_container<Coder>();
            } catch (const corrupt_input& e) {
                files.failed(Coder::name, std::string("the decoder stopped: ") + e.what());
            }
        });
        m.memory.decode_peak_bytes = stream_buffer_bytes() + MODEL_DECODE_BYTES + coder_state_bytes<Coder>();
        files.end_decode(plan.verify, Coder::name);
        if (timed && plan_done(plan, encode.spans, decode.spans)) break;
    }
    m.cold_encode = summarize(encode.spans);
    m.cold_decode = summarize(decode.spans);
    m.cold_encode_faults = static_cast<double>(encode.faults) / m.cold_encode.runs;
    m.cold_decode_faults = static_cast<double>(decode.faults) / m.cold_decode.runs;
}
