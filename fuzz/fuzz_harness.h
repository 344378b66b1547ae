// Shared by the fuzz targets, their replay program and the seed corpus maker:
// the coder picked by the first input byte, and the container steps of a run
// as the driver takes them (header, capacity, the model's loop), without
// files or console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CODER/all_coders.h"
#include "IOLIB/io_ramd.h"
#include "MODEL/o0c_v2a.h"
#include "driver/driver.h"

// The first byte of every fuzz input names the coder, so that all coders
// share one corpus; any value picks one.
template <class F>
void with_selected_coder(uint8_t selector, F&& fn) {
    with_coder_at(selector % CODER_COUNT, fn);
}

// The source of a run, as the driver loads it.
inline void load_source_bytes(const uint8_t* data, size_t size) {
    uint8_t* buffer = in_stream_allocate(static_cast<uint32_t>(size));
    if (size != 0) std::memcpy(buffer, data, size);
}

// Encodes in_stream into a container in out_stream, as the driver does.
template <class Coder>
void encode_container() {
    out_stream_allocate(2 * in_stream.len);
    write_header(in_stream.len);
    encode_file<Coder>();
}

// Decodes the container in in_stream into out_stream, as the driver does, but
// produces at most `max_length` bytes so that a hostile stored length cannot
// make one fuzz input take seconds; the bytes made are the first bytes of
// what the driver would make. Throws corrupt_input.
template <class Coder>
void decode_container(uint32_t max_length) {
    uint32_t length = 0;
    if (!read_header(length)) raise_corrupt_input();
    out_stream_allocate(length < max_length ? length : max_length);
    decode_file<Coder>();
}

// A broken promise of the code under test: stop at once so that the fuzzer
// keeps the input and the replay fails.
inline void fuzz_require(bool ok) {
    if (!ok) std::abort();
}
