// Shared by the fuzz targets, their replay program and the seed corpus maker:
// the coder picked by the first input byte, and the container steps of a run
// as the programs take them (driver/container.h), without files or console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CODER/all_coders.h"
#include "IOLIB/io_ramd.h"
#include "MODEL/o0c_v2a.h"
#include "driver/container.h"
#include "driver/driver.h"

// The first byte of every fuzz input names the coder, so that all coders
// share one corpus; any value picks one.
template <class F>
void with_selected_coder(uint8_t selector, F&& fn) {
    with_coder_at(selector % CODER_COUNT, fn);
}

// Encodes in_stream into a container in out_stream, as the programs do.
template <class Coder>
void encode_as_programs_do() {
    out_stream_allocate(encode_capacity(in_stream.len));
    encode_container<Coder>();
}

// A broken promise of the code under test: stop at once so that the fuzzer
// keeps the input and the replay fails.
inline void fuzz_require(bool ok) {
    if (!ok) std::abort();
}
