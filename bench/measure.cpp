/*
 * Points the process-wide streams at one input's buffers before each run and checks what the run
 * wrote after its clock has stopped. The first encode fills the current container slot; that copy
 * feeds the decodes and is the reference for later encodes and for the coder alone, so it must
 * exist before they run. The memcpy loop and the test for enough timed runs work on the same
 * samples. A mismatch throws verification_error, which ends the run.
 */
#include "bench/measure.h"

#include <cstring>
#include <string>

#include "IOLIB/io_ramd.h"
#include "container/container_format.h"

namespace {

// Offset of the first byte where a and b differ, or `len`.
size_t first_difference(const uint8_t* a, const uint8_t* b, size_t len) {
    size_t i = 0;
    while (i < len && a[i] == b[i]) ++i;
    return i;
}

[[noreturn]] void fail(const std::string& input, const char* coder, const std::string& what) {
    throw verification_error(std::string(coder) + " on " + input + ": " + what);
}

// Keeps a value the compiler must assume is used, so the copy is not removed.
volatile uint8_t copy_sink;

}  // namespace

// source_ is borrowed, so the input's bytes must outlive the session. decoded_ can be sized from
// length_ because the class declares length_ first.
input_session::input_session(std::string input_name)
    : name_(std::move(input_name)), source_(in_stream.data), length_(in_stream.len),
      containers_(1), decoded_(length_) {
    // The room a program's encoding starts with; the encoder grows it when
    // a run needs more, as it does there.
    out_stream_allocate(encode_capacity(length_));
    encode_ = out_stream_release();
    out_stream_encode_into(encode_);
}

input_session::~input_session() {
    out_stream_adopt(encode_);
    in_stream_view(source_, length_);
}

void input_session::use_container(size_t slot) {
    if (slot >= containers_.size()) containers_.resize(slot + 1);
    slot_ = slot;
}

void input_session::begin_encode() {
    in_stream_view(source_, length_);
    out_stream_encode_into(encode_);
}

void input_session::end_encode(bool first_run, bool verify, const char* coder) {
    const uint32_t size = out_stream.len;
    if (first_run) {
        container().assign(out_stream.data, out_stream.data + size);
        // The zero tail is stored with the container, and container_bytes() takes it off again.
        container().resize(size_t{size} + IN_STREAM_TAIL, 0);
        return;
    }
    if (!verify) return;
    // Sizes are compared first, so memcmp stays within both buffers.
    if (size != container_bytes() || std::memcmp(out_stream.data, container().data(), size) != 0) {
        fail(name_, coder, "the encoder wrote " + std::to_string(size) + " bytes unlike its first run (" +
                               std::to_string(container_bytes()) + " bytes)");
    }
}

void input_session::begin_decode(const char* coder) {
    in_stream_view(container().data(), static_cast<uint32_t>(container_bytes()));
    uint32_t length = 0;
    // A header with another length is refused before decoding, as decoded_ has room for length_
    // bytes.
    if (!read_header(length) || length != length_) fail(name_, coder, "the container's header is wrong");
    out_stream_view(decoded_.data(), length_);
}

void input_session::end_decode(bool verify, const char* coder) {
    if (!verify) return;
    size_t at = first_difference(decoded_.data(), source_, length_);
    // The length is tested too, because after a decode that stopped short the buffer could still
    // hold matching bytes from an earlier run.
    if (out_stream.len != length_ || at != length_) {
        fail(name_, coder,
             "round trip failed: decoded byte " + std::to_string(at) + " differs from the input");
    }
}

void input_session::begin_alone_encode() { out_stream_encode_into(encode_); }

void input_session::end_alone_encode(bool first_run, bool verify, const char* coder) {
    if (!first_run && !verify) return;
    const uint64_t payload = container_bytes() - HEADER_BYTES;
    if (out_stream.len != payload ||
        std::memcmp(out_stream.data, container().data() + HEADER_BYTES, out_stream.len) != 0) {
        fail(name_, coder, "the coder alone wrote " + std::to_string(out_stream.len) +
                               " bytes unlike the payload of its container (" + std::to_string(payload) + " bytes)");
    }
}

void input_session::begin_alone_decode() {
    in_stream_view(container().data() + HEADER_BYTES,
                   static_cast<uint32_t>(container_bytes() - HEADER_BYTES));
}

void input_session::decode_failed(const char* coder, const char* what) {
    fail(name_, coder, std::string("round trip failed: the decoder stopped: ") + what);
}

void input_session::copy_turn(const run_plan& plan, measured_runs& runs) {
    // The copy has one direction; it is held to the same count or time.
    const turn_start turn = turn_start_of(plan, runs);
    for (uint32_t run = 0;; ++run) {
        // With a warm-up of 2, back to back, runs 0 and 1 go unrecorded and run 2 gives the first
        // sample.
        const bool timed = run >= turn.untimed;
        span_start start = span_begin();
        if (length_ != 0) std::memcpy(decoded_.data(), source_, length_);
        if (timed) span_end(start, runs.encode);
        // The zero test also keeps the modulo from dividing by zero on an empty input.
        if (length_ != 0) copy_sink = decoded_[runs.made % length_];
        ++runs.made;
        if (turn_over(plan, turn, run, copy_done(plan, runs))) break;
    }
}

bool input_session::copy_done(const run_plan& plan, const measured_runs& runs) {
    // The encode samples stand for both directions, as a copy records no decode time and a time
    // goal would otherwise never be met.
    return plan_done(plan, runs.encode, runs.encode);
}

span_summary input_session::measure_copy(const run_plan& plan) {
    measured_runs runs;
    take_rounds({{0, "", "memcpy", [&] { copy_turn(plan, runs); }, [&] { return copy_done(plan, runs); }}}, {});
    return summarize(runs.encode);
}

// A count is judged by the encode samples alone. A time must be reached by both directions: with 1
// s asked, 1.2 s of encoding and 0.7 s of decoding call for another run.
bool plan_done(const run_plan& plan, const span_samples& encode, const span_samples& decode) {
    if (plan.min_seconds <= 0) return encode.seconds.size() >= plan.iterations;
    return encode.total_seconds >= plan.min_seconds && decode.total_seconds >= plan.min_seconds;
}
