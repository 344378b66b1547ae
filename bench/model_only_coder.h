// model_only: a coder that does no coding, so that the model's loops can be
// timed on their own and the coders' share of the time seen by difference.
//
// It counts the intervals it is given and keeps each interval's start in a
// trace (every count the model hands over is below 2^16: totals are at most
// 2048). The decoder hands those starts back as its counts, so decode_file
// walks exactly the path it walks for a real coder on the same input, and the
// round trip can be checked like any other. The trace is 32-bit words in a
// buffer of its own: unlike put_byte's byte stores, those stores cannot alias
// the model's 16-bit counts and symbols, so the compiler need not reload the
// table after each. Nothing goes to out_stream; the container is the header
// alone.
#pragma once

#include <cstdint>
#include <vector>

#include "IOLIB/io_ramd.h"
#include "CODER/no_op_coder.h"
#include "MODEL/coder_interface.h"

struct model_only : no_op_coder {
    static constexpr const char* name = "model";
    // The seen bytes in a loop of their own (MODEL/coder_interface.h): in
    // the one loop its encode of the built-in skewed bytes measured 4 %
    // slower, and below a70f319's.
    static constexpr bool seen_byte_loop = true;

    uint32_t* trace = nullptr;  // room for two starts per input byte
    uint32_t* cursor = nullptr;
    uint64_t intervals = 0;     // both directions: intervals since init

    void coder_init_encoder() {
        cursor = trace;
        intervals = 0;
    }

    void coder_encode(uint32_t cum_freq, uint32_t, uint32_t) {
        ++intervals;
        *cursor++ = cum_freq;
    }

    void coder_init_decoder() {
        cursor = trace;
        intervals = 0;
    }

    uint32_t coder_get_freq(uint32_t) { return *cursor++; }

    void coder_decode_update(uint32_t, uint32_t, uint32_t) { ++intervals; }
};

static_assert(order0_coder<model_only>);

// Gives `coder` (model_only or a coder built on it) a trace with room for the
// intervals of `length` input bytes: at most two per byte.
inline void model_only_attach_trace(model_only& coder, uint32_t length, std::vector<uint32_t>& storage) {
    storage.assign(2 * size_t{length} + 1, 0);
    coder.trace = storage.data();
}
