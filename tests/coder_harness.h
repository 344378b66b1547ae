// Runs the model's loops over byte vectors through the process-wide streams,
// as the driver does, so tests can drive any coder without files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IOLIB/io_ramd.h"
#include "MODEL/corrupt_input.h"
#include "MODEL/o0c_v2a.h"

using bytes = std::vector<uint8_t>;

bytes to_bytes(const std::string& s);

// in_stream: a fresh copy of `input`.
void load_input(const bytes& input);

// The coder's bytes for `input` (the container without its length), made by
// `coder`, which then holds the encoder's final state.
template <class Coder>
bytes encode_payload(const bytes& input, Coder& coder) {
    load_input(input);
    out_stream_allocate(static_cast<uint32_t>(2 * input.size()));
    encode_file(coder);
    return bytes(out_stream.data, out_stream.data + out_stream.len);
}

template <class Coder>
bytes encode_payload(const bytes& input) {
    Coder coder{};
    return encode_payload(input, coder);
}

struct decoded {
    bytes output;
    uint32_t bytes_read;  // in_stream.pos at the end
};

// Decodes `length` bytes from `payload`; throws corrupt_input as the loop does.
template <class Coder>
decoded decode_payload(const bytes& payload, uint32_t length) {
    load_input(payload);
    out_stream_allocate(length);
    Coder coder{};
    decode_file(coder);
    return {bytes(out_stream.data, out_stream.data + out_stream.len), in_stream.pos};
}

// Whether decoding `length` bytes from `payload` is corrupt input.
template <class Coder>
bool decodes_as_corrupt(const bytes& payload, uint32_t length) {
    try {
        decode_payload<Coder>(payload, length);
    } catch (const corrupt_input&) {
        return true;
    }
    return false;
}

// Bytes as two-digit upper-case hex numbers separated by spaces, and back.
std::string hex(const bytes& b);
bytes from_hex(const std::string& text);
