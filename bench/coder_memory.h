// The bytes a run holds: the coder's state, the model's tables, and the
// buffers a program's run makes.
#pragma once

#include <cstdint>

#include "IOLIB/io_ramd.h"
#include "MODEL/model_front_sums.h"
#include "MODEL/model_table.h"

// The coder's object and what it declares it keeps outside it
// (CODER/coder_traits.h).
template <class Coder>
constexpr uint64_t coder_state_bytes() {
    if constexpr (requires { Coder::outside_state_bytes; }) {
        return sizeof(Coder) + Coder::outside_state_bytes;
    } else {
        return sizeof(Coder);
    }
}

// The model's table, and the decoder's running sums beside it.
constexpr uint64_t MODEL_ENCODE_BYTES = sizeof(order0_model);
constexpr uint64_t MODEL_DECODE_BYTES = sizeof(order0_model) + sizeof(model_front_sums);

// The streams' buffers as they stand after a run: the source with its zero
// tail, and the output as allocated (grown where the run needed more).
inline uint64_t stream_buffer_bytes() {
    return uint64_t{in_stream.len} + IN_STREAM_TAIL + uint64_t{out_stream.capacity};
}
