// Runs the model's loops over byte vectors through the process-wide streams,
// as the driver does, so tests can drive any coder without files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IOLIB/io_ramd.h"
#include "MODEL/o0c_v2a.h"

using bytes = std::vector<uint8_t>;

inline bytes to_bytes(const std::string& s) { return bytes(s.begin(), s.end()); }

inline void load_input(const bytes& input) {
    in_stream_load(input.data(), static_cast<uint32_t>(input.size()));
}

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

inline std::string hex(const bytes& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) {
        if (i) s += ' ';
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

inline bytes from_hex(const std::string& text) {
    bytes b;
    for (size_t i = 0; i + 1 < text.size() + 1; ) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        b.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return b;
}
