// Measuring one coder on one input: encode and decode runs through the same
// loops and streams as the programs, each run timed on its own and
// checked after its clock has stopped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IOLIB/io_ramd.h"
#include "MODEL/corrupt_input.h"
#include "MODEL/o0c_v2a.h"
#include "bench/coder_alone.h"
#include "bench/interval_trace.h"
#include "bench/loss_split.h"
#include "bench/records.h"
#include "bench/span_clock.h"
#include "bench/timing_stats.h"
#include "bench/turns.h"
#include "container/container.h"

// The runs of one measurement so far, kept between its turns: one turn for
// all its runs back to back; interleaved, one turn for the warm-up runs and
// one a round for each timed run, after an untimed one (bench/turns.h).
struct measured_runs {
    uint32_t made = 0;  // runs made, the untimed ones included
    span_samples encode;
    span_samples decode;
};

// The buffers of one input, and the switching of the process-wide streams
// between them. It takes over the input that in_stream holds (with its zero
// tail), allocates its encode buffer as a program does and keeps it, so that
// inputs measured in the same rounds each write into their own, as back to
// back; when it goes it points the streams back at the input and hands the
// encode buffer to io_ramd as its own.
class input_session {
public:
    explicit input_session(std::string input_name);
    ~input_session();
    input_session(const input_session&) = delete;
    input_session& operator=(const input_session&) = delete;

    uint32_t length() const { return length_; }

    // Which coder's first container the runs keep and check against: one
    // slot per coder of an interleaved run; slot 0 unless chosen.
    void use_container(size_t slot);

    // in_stream: the input; out_stream: the empty encode buffer.
    void begin_encode();
    // Keeps the first run's container; checks that later runs give the same.
    void end_encode(bool first_run, bool verify, const char* coder);
    // in_stream: the container after its header; out_stream: the decode buffer.
    void begin_decode(const char* coder);
    void end_decode(bool verify, const char* coder);
    [[noreturn]] void decode_failed(const char* coder, const char* what);

    uint64_t container_bytes() const { return container().size() - IN_STREAM_TAIL; }

    // The coder alone. Encode: out_stream is the empty encode buffer, and at
    // the end it must hold the payload of the container (checked on the
    // first run, and on every run when verifying). Decode: in_stream is the
    // container's payload.
    void begin_alone_encode();
    void end_alone_encode(bool first_run, bool verify, const char* coder);
    void begin_alone_decode();

    // memcpy of the input into the decode buffer, the speed ceiling: one
    // turn of it (its runs in `runs.encode`), whether they are done, and all
    // its runs.
    void copy_turn(const run_plan& plan, measured_runs& runs);
    static bool copy_done(const run_plan& plan, const measured_runs& runs);
    span_summary measure_copy(const run_plan& plan);

private:
    std::vector<uint8_t>& container() { return containers_[slot_]; }
    const std::vector<uint8_t>& container() const { return containers_[slot_]; }

    std::string name_;
    const uint8_t* source_;
    uint32_t length_;
    std::vector<std::vector<uint8_t>> containers_;  // per slot: the first run's container and a zero tail
    size_t slot_ = 0;
    std::vector<uint8_t> decoded_;
    encode_buffer encode_;
};

// True when the timed runs so far are enough for the plan.
bool plan_done(const run_plan& plan, const span_samples& encode, const span_samples& decode);
inline bool plan_done(const run_plan& plan, const measured_runs& runs) {
    return plan_done(plan, runs.encode, runs.decode);
}

// The untimed runs a turn starts with: the warm-up runs left, if any;
// interleaved, a turn of them alone, and every later turn one, so that its
// timed run finds the caches and branch predictors as the measurement's own
// run left them, as back to back, and not as the other measurements of the
// round did.
struct turn_start {
    uint32_t untimed;
    bool untimed_only;
};
inline turn_start turn_start_of(const run_plan& plan, const measured_runs& runs) {
    if (runs.made < plan.warmup) return {plan.warmup - runs.made, plan.interleave};
    return {plan.interleave ? 1u : 0u, false};
}

// Whether a turn ends after its run `run` (from 0): after its untimed runs
// where it takes them alone; else after a timed run, interleaved the first,
// back to back once the plan is done.
inline bool turn_over(const run_plan& plan, const turn_start& start, uint32_t run, bool done) {
    if (start.untimed_only) return run + 1 == start.untimed;
    return run >= start.untimed && (plan.interleave || done);
}

// One turn of runs of `coder`: encode through the container steps of the
// programs, decode through the model's loop into the session's buffer; the
// first run's container kept in the session's current slot.
template <order0_coder Coder>
void coder_turn(input_session& session, const run_plan& plan, measured_runs& runs, Coder& coder) {
    const char* name = Coder::name;
    const turn_start turn = turn_start_of(plan, runs);
    for (uint32_t run = 0;; ++run) {
        const bool timed = run >= turn.untimed;
        const bool first = runs.made++ == 0;
        session.begin_encode();
        span_start start = span_begin();
        encode_container(coder);
        if (timed) span_end(start, runs.encode);
        session.end_encode(first, plan.verify, name);

        session.begin_decode(name);
        try {
            start = span_begin();
            decode_file(coder);
            if (timed) span_end(start, runs.decode);
        } catch (const corrupt_input& e) {
            session.decode_failed(name, e.what());
        }
        session.end_decode(plan.verify, name);
        if (turn_over(plan, turn, run, plan_done(plan, runs))) break;
    }
}

// The figures of `coder`'s runs (and, for the bench's model_only, the
// intervals of a run).
template <order0_coder Coder>
coder_measurement coder_result(const input_session& session, const measured_runs& runs, const Coder& coder) {
    coder_measurement m;
    m.coder = Coder::name;
    m.container_bytes = session.container_bytes();
    if constexpr (requires { coder.intervals; }) {
        m.intervals = coder.intervals;
    }
    m.encode = summarize(runs.encode);
    m.decode = summarize(runs.decode);
    return m;
}

// All runs of `coder` (a fresh one unless given, as the bench's model_only
// with its trace), back to back.
template <order0_coder Coder>
coder_measurement measure_coder(input_session& session, const run_plan& plan, Coder coder = {}) {
    measured_runs runs;
    take_rounds({{0, "", Coder::name, [&] { coder_turn(session, plan, runs, coder); },
                  [&] { return plan_done(plan, runs); }}},
                {});
    return coder_result(session, runs, coder);
}

// One turn of runs of a fresh `Coder` alone on the input's recorded
// intervals, after its full runs have left their container in the
// session's current slot.
template <order0_coder Coder>
void alone_turn(input_session& session, const run_plan& plan, const interval_trace& trace, measured_runs& runs) {
    const char* name = Coder::name;
    Coder coder{};
    const turn_start turn = turn_start_of(plan, runs);
    for (uint32_t run = 0;; ++run) {
        const bool timed = run >= turn.untimed;
        const bool first = runs.made++ == 0;
        session.begin_alone_encode();
        span_start start = span_begin();
        encode_intervals(coder, trace);
        if (timed) span_end(start, runs.encode);
        session.end_alone_encode(first, plan.verify, name);

        session.begin_alone_decode();
        try {
            start = span_begin();
            const bool inside = decode_intervals(coder, trace);
            if (timed) span_end(start, runs.decode);
            if (!inside) session.decode_failed(name, "a count of the coder alone fell outside its interval");
        } catch (const corrupt_input& e) {
            session.decode_failed(name, e.what());
        }
        if (turn_over(plan, turn, run, plan_done(plan, runs))) break;
    }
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
