// model_only: a coder that does no coding, so that the model's loops can be
// timed on their own and the coders' share of the time seen by difference.
//
// It counts the intervals it is given and keeps each interval's start as two
// bytes (every count the model hands over is below 2^16: totals are at most
// 2048). The decoder hands those starts back as its counts, so decode_file
// walks exactly the path it walks for a real coder on the same input, and the
// round trip can be checked like any other. Its output is a trace, not a
// compressed size: the bench leaves its size columns empty.
#pragma once

#include <cstdint>

#include "CODER/all_coders.h"
#include "IOLIB/io_ramd.h"
#include "MODEL/coder_interface.h"

struct model_only {
    static constexpr uint32_t BYTES_PER_INTERVAL = 2;
    static constexpr uint32_t max_overread = 0;

    uint64_t intervals = 0;  // both directions: intervals seen since init

    void coder_init_encoder() { intervals = 0; }

    void coder_encode(uint32_t cum_freq, uint32_t, uint32_t) {
        ++intervals;
        put_byte(static_cast<uint8_t>(cum_freq));
        put_byte(static_cast<uint8_t>(cum_freq >> 8));
    }

    void coder_flush() {}

    void coder_init_decoder() { intervals = 0; }

    uint32_t coder_get_freq(uint32_t) {
        uint32_t lo = get_byte();
        return lo | uint32_t{get_byte()} << 8;
    }

    void coder_decode_update(uint32_t, uint32_t, uint32_t) { ++intervals; }

    // One input byte is at most two intervals.
    uint32_t output_reserve() const { return 2 * BYTES_PER_INTERVAL; }
};

static_assert(order0_coder<model_only>);

template <>
constexpr const char* coder_name<model_only>() {
    return "model";
}
