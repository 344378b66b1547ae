// Measuring one coder on one input: encode and decode runs through the same
// loops and streams as the programs, each run timed on its own and
// checked after its clock has stopped.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "MODEL/corrupt_input.h"
#include "MODEL/o0c_v2a.h"
#include "bench/coder_alone.h"
#include "bench/interval_trace.h"
#include "bench/loss_split.h"
#include "bench/timing_stats.h"
#include "container/container.h"

struct run_plan {
    uint32_t warmup = 1;      // runs made and checked, but not timed
    uint32_t iterations = 5;  // timed runs, when min_seconds is 0
    double min_seconds = 0;   // else: timed runs until each direction has taken this long
    bool verify = true;       // compare every decoded run with the input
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
};

// A round trip that did not give back the input, or an encoder whose output
// changed from one run to the next: the numbers cannot be trusted.
struct verification_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The buffers of one input, and the switching of the process-wide streams
// between them. It takes over the input that in_stream holds (with its zero
// tail) and points the streams back at it and at io_ramd's own output buffer
// when it goes.
class input_session {
public:
    explicit input_session(std::string input_name);
    ~input_session();
    input_session(const input_session&) = delete;
    input_session& operator=(const input_session&) = delete;

    uint32_t length() const { return length_; }

    // in_stream: the input; out_stream: the empty encode buffer.
    void begin_encode();
    // Keeps the first run's container; checks that later runs give the same.
    void end_encode(bool first_run, bool verify, const char* coder);
    // in_stream: the container after its header; out_stream: the decode buffer.
    void begin_decode(const char* coder);
    void end_decode(bool verify, const char* coder);
    [[noreturn]] void decode_failed(const char* coder, const char* what);

    uint64_t container_bytes() const { return container_.size() - IN_STREAM_TAIL; }

    // The coder alone. Encode: out_stream is the empty encode buffer, and at
    // the end it must hold the payload of the container (checked on the
    // first run, and on every run when verifying). Decode: in_stream is the
    // container's payload.
    void begin_alone_encode();
    void end_alone_encode(bool first_run, bool verify, const char* coder);
    void begin_alone_decode();

    // memcpy of the input into the decode buffer, the speed ceiling.
    span_summary measure_copy(const run_plan& plan);

private:
    std::string name_;
    const uint8_t* source_;
    uint32_t length_;
    std::vector<uint8_t> container_;  // the first run's container and a zero tail
    std::vector<uint8_t> decoded_;
};

// True when the timed runs so far are enough for the plan.
bool plan_done(const run_plan& plan, const span_samples& encode, const span_samples& decode);

// Runs of `coder` (a fresh one unless given, as the bench's model_only with
// its trace): encode through the container steps of the programs, decode
// through the model's loop into the session's buffer.
template <order0_coder Coder>
coder_measurement measure_coder(input_session& session, const run_plan& plan, Coder coder = {}) {
    const char* name = Coder::name;
    span_samples encode;
    span_samples decode;
    coder_measurement m;
    for (uint32_t run = 0;; ++run) {
        const bool timed = run >= plan.warmup;
        session.begin_encode();
        span_start start = span_begin();
        encode_container(coder);
        if (timed) span_end(start, encode);
        session.end_encode(run == 0, plan.verify, name);
        if constexpr (requires { coder.intervals; }) {
            m.intervals = coder.intervals;
        }

        session.begin_decode(name);
        try {
            start = span_begin();
            decode_file(coder);
            if (timed) span_end(start, decode);
        } catch (const corrupt_input& e) {
            session.decode_failed(name, e.what());
        }
        session.end_decode(plan.verify, name);
        if (timed && plan_done(plan, encode, decode)) break;
    }
    m.coder = name;
    m.container_bytes = session.container_bytes();
    m.encode = summarize(encode);
    m.decode = summarize(decode);
    return m;
}

// Runs of a fresh `Coder` alone on the input's recorded intervals, after its
// full runs have left the container in `session`; the figures go to
// m.alone_encode and m.alone_decode.
template <order0_coder Coder>
void measure_alone(input_session& session, const run_plan& plan, const interval_trace& trace,
                   coder_measurement& m) {
    const char* name = Coder::name;
    span_samples encode;
    span_samples decode;
    Coder coder{};
    for (uint32_t run = 0;; ++run) {
        const bool timed = run >= plan.warmup;
        session.begin_alone_encode();
        span_start start = span_begin();
        encode_intervals(coder, trace);
        if (timed) span_end(start, encode);
        session.end_alone_encode(run == 0, plan.verify, name);

        session.begin_alone_decode();
        try {
            start = span_begin();
            const bool inside = decode_intervals(coder, trace);
            if (timed) span_end(start, decode);
            if (!inside) session.decode_failed(name, "a count of the coder alone fell outside its interval");
        } catch (const corrupt_input& e) {
            session.decode_failed(name, e.what());
        }
        if (timed && plan_done(plan, encode, decode)) break;
    }
    m.alone_encode = summarize(encode);
    m.alone_decode = summarize(decode);
}

// The coder's loss at evenly spaced ends of the interval stream, fitted
// (untimed); the whole stream's end must give the container's payload.
template <order0_coder Coder>
void measure_loss_split(input_session& session, const interval_trace& trace, const loss_reference& reference,
                        coder_measurement& m) {
    session.begin_alone_encode();
    const std::vector<uint64_t> bytes = payload_bytes_at<Coder>(trace, reference.ends);
    if (!bytes.empty() && bytes.back() != session.container_bytes() - HEADER_BYTES) {
        throw verification_error(std::string(Coder::name) + ": the coder alone, flushed at the end, wrote " +
                                 std::to_string(bytes.back()) + " bytes unlike its payload");
    }
    m.loss = fit_loss(reference.ends, bytes, reference.ideal_bits);
}
