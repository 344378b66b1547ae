// Shared by the fuzz targets, their replay program and the seed corpus maker:
// the coder picked by the first input byte, and the container steps of a run
// as the programs take them (container/container.h), without files or console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CODER/all_coders.h"
#include "IOLIB/io_ramd.h"
#include "MODEL/o0c_v2a.h"
#include "container/container.h"

// The decode target caps what one input may produce, so that a run of
// zeros decodes quickly: 2^18 bytes, far beyond what a few kilobytes of
// payload describe for most coders. A selector byte from LONG_DECODES up (one
// random byte in sixteen) lifts the cap to 2^23, so that part of the corpus
// decodes megabytes: many rescales of the model, outputs far past 2^18.
constexpr uint8_t LONG_DECODES = 0xF0;
constexpr uint32_t SHORT_DECODE_CAP = uint32_t{1} << 18;
constexpr uint32_t LONG_DECODE_CAP = uint32_t{1} << 23;
static_assert(CODER_COUNT <= 256 - LONG_DECODES, "every coder needs a selector that lifts the cap");

// The selector that picks the coder at `index` in all_coders and lifts the cap.
inline uint8_t long_decode_selector(size_t index) {
    return static_cast<uint8_t>(LONG_DECODES + index);
}

// The first byte of every fuzz input names the coder, so that all coders
// share one corpus; any value picks one. The long-decode selectors count
// from LONG_DECODES, so that a coder appended to the list changes no other
// coder's selectors, nor its seeds.
template <class F>
void with_selected_coder(uint8_t selector, F&& fn) {
    const uint32_t from = selector >= LONG_DECODES ? LONG_DECODES : 0;
    with_coder_at((selector - from) % CODER_COUNT, fn);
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
