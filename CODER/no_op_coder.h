// A coder that takes every interval and does nothing: the base of the coders
// that the tests, the bench and perf put under the model, each of which
// replaces only the operations it needs.
#pragma once

#include <cstdint>

#include "MODEL/coder_interface.h"

struct no_op_coder {
    static constexpr uint32_t max_overread = 0;
    void coder_init_encoder() {}
    void coder_encode(uint32_t, uint32_t, uint32_t) {}
    void coder_flush() {}
    void coder_init_decoder() {}
    uint32_t coder_get_freq(uint32_t) { return 0; }
    void coder_decode_update(uint32_t, uint32_t, uint32_t) {}
    uint32_t output_reserve() const { return 0; }
};

static_assert(order0_coder<no_op_coder>);
