// A coder on its own: the recorded interval stream of an input through the
// coder's operations with no model, so that what the coder itself costs per
// interval is measured rather than found by difference.
//
// Both loops run on a local copy of the coder, as the model's loops do (the
// byte stores of put_byte may alias anything the compiler cannot see to be
// local).
#pragma once

#include <cstdint>
#include <vector>

#include "CODER/encode_on_copy.h"
#include "IOLIB/io_ramd.h"
#include "MODEL/coder_interface.h"
#include "bench/interval_trace.h"

// coder_init_encoder, every interval, coder_flush: the very payload the model's
// loop writes for the same input. Room is made before each interval, as the
// model's loop makes it before each byte (at most two intervals).
template <order0_coder Coder>
void encode_intervals(Coder& coder, const interval_trace& trace) {
    Coder c = coder;
    c.coder_init_encoder();
    for (const coded_interval& i : trace) {
        out_stream_reserve(c.output_reserve());
        c.coder_encode(i.cum, i.freq, i.tot);
    }
    out_stream_reserve(c.output_reserve());
    c.coder_flush();
    coder = c;
}

// coder_init_decoder, then per interval coder_get_freq and
// coder_decode_update. Returns false when a count fell outside its interval;
// a coder that checks its counts may throw corrupt_input instead.
//
// In the real decoder the count decides, through the model's search, the
// next update's arguments; a replay whose updates did not wait for the count
// would let the processor run ahead and time an optimistic figure. So the
// update's start goes through the count: `keep` is all ones while every count
// has been inside its interval, which the compiler cannot know.
template <order0_coder Coder>
bool decode_intervals(Coder& coder, const interval_trace& trace) {
    Coder c = coder;
    c.coder_init_decoder();
    uint32_t keep = ~0u;
    for (const coded_interval& i : trace) {
        const uint32_t count = c.coder_get_freq(i.tot);
        const uint32_t inside = count - i.cum < i.freq;  // unsigned: also false below cum
        keep &= 0u - inside;
        c.coder_decode_update(i.cum & keep, i.freq, i.tot);
    }
    coder = c;
    return keep != 0;
}

// The payload's length in bytes had the stream ended after each of `ends`
// intervals (ascending, at most the whole stream): one pass of the encoder,
// and at each end a copy of it flushed, which leaves the pass as it was.
template <order0_coder Coder>
std::vector<uint64_t> payload_bytes_at(const interval_trace& trace, const std::vector<size_t>& ends) {
    Coder c{};
    c.coder_init_encoder();
    std::vector<uint64_t> bytes;
    size_t next = 0;
    for (size_t end : ends) {
        for (; next < end; ++next) {
            out_stream_reserve(c.output_reserve());
            c.coder_encode(trace[next].cum, trace[next].freq, trace[next].tot);
        }
        bytes.push_back(out_stream.len + encode_on_copy(c, [](Coder& flushed) { flushed.coder_flush(); }).written);
    }
    return bytes;
}
