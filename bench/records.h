// The bench's plain records: what a run was asked to do and what it found,
// as the measuring fills them and the reports read them. Nothing here
// measures, so nothing here includes the model, the coders or the
// container: a report unit compiles these records and no loop.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/loss_split.h"
#include "bench/timing_stats.h"

struct run_plan {
    uint32_t warmup = 1;      // runs made and checked, but not timed
    uint32_t iterations = 5;  // timed runs, when min_seconds is 0
    double min_seconds = 0;   // else: timed runs until each direction has taken this long
    bool verify = true;       // compare every decoded run with the input
    // Interleaved: every measurement of every input takes its timed runs in
    // rounds across the whole run, one run each a round, so that the
    // machine's speed over the run falls on every figure alike; else each
    // takes all its runs back to back (bench/measure_inputs.h).
    bool interleave = false;
};

// Bytes of one coder's runs.
struct coder_memory {
    uint64_t state_bytes = 0;        // the coder's state (coder_state_bytes)
    uint64_t encode_peak_bytes = 0;  // a cold run's buffers, the model and the coder, as a program holds them
    uint64_t decode_peak_bytes = 0;
};

struct coder_measurement {
    std::string coder;
    uint64_t container_bytes = 0;  // header and payload, as the program writes them
    uint64_t intervals = 0;        // model_only: intervals per encode run; else 0
    span_summary encode;
    span_summary decode;
    span_summary alone_encode;  // the coder alone on the recorded intervals
    span_summary alone_decode;
    loss_split loss;  // the loss over the ideal: fixed, and growing with the intervals
    span_summary cold_encode;  // as a program runs: the source read, fresh buffers
    span_summary cold_decode;
    double cold_encode_faults = 0;  // page faults per cold run
    double cold_decode_faults = 0;
    coder_memory memory;
};

// A round trip that did not give back the input, or an encoder whose output
// changed from one run to the next: the numbers cannot be trusted.
struct verification_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct input_result {
    std::string name;
    uint64_t length = 0;
    double entropy_bits_per_byte = 0;
    double entropy_bytes = 0;  // implied size: entropy * length / 8
    uint64_t intervals = 0;    // the model's interval stream: its length
    double ideal_bits = 0;     // and its information content, sum of log2(tot / freq)
    span_summary copy;         // memcpy of the input
    coder_measurement model;   // the loops with the model_only coder
    std::vector<coder_measurement> coders;
};

struct machine_facts {
    std::string cpu;     // the processor's name, and its family and model numbers
    double tsc_hz = 0;   // the time-stamp counter's rate, measured against the clock
    int pinned_cpu = -1;  // the processor the bench ran on (--cpu); -1: any
    std::string compiler;
    std::string flags;
    unsigned encode_width = 0;  // bits of the model's vector steps each loop took (model_width.h)
    unsigned decode_width = 0;
    // Empty where the system does not say.
    std::string kernel;
    std::string microcode;
    std::string governor;  // the pinned processor's (else processor 0's) frequency governor
    std::string boost;     // "on", "off"
    unsigned processors = 0;             // online
    std::optional<double> load_start;    // load average over a minute, at the start
    std::optional<double> load_end;      // and at the end
    uint64_t peak_resident_bytes = 0;    // the process's, at the end; 0: unknown
};

// The model's bytes, the same under every coder (bench/coder_memory.h): its
// table, and the decoder's running sums beside it.
struct model_memory {
    uint64_t encode_bytes = 0;
    uint64_t decode_bytes = 0;
};

struct bench_results {
    std::vector<input_result> inputs;
    input_result total;  // sums over the inputs; valid when inputs is not empty
    run_plan plan;
    bool rounds_across_inputs = false;  // interleaved across the whole run, not within each input
    machine_facts machine;
    model_memory model_bytes;
};
