// Writing and reading a compressed container: the steps of a run between the
// loaded source and the finished output.
#pragma once

#include <cstdint>

#include "IOLIB/io_ramd.h"
#include "MODEL/o0c_v2a.h"
#include "MODEL/corrupt_input.h"
#include "container/container_format.h"

// Encodes in_stream into a container in out_stream, which the caller has
// made (the programs: encode_capacity of the source; the encoder grows it
// when it needs more): the header, then the model's loop with `coder`. Throws
// std::bad_alloc.
template <order0_coder Coder>
void encode_container(Coder& coder) {
    write_header(in_stream.len);
    encode_file(coder);
}

template <order0_coder Coder>
void encode_container() {
    Coder coder{};
    encode_container(coder);
}

// Decodes the container in in_stream into out_stream: the stored length
// becomes out_stream's capacity, then the model's loop fills it. A caller may
// cap the length it produces (`max_length`); the bytes made are then the first
// of the whole result. Throws corrupt_input, std::bad_alloc.
template <order0_coder Coder>
void decode_container(uint32_t max_length = UINT32_MAX) {
    uint32_t length = 0;
    if (!read_header(length)) raise_corrupt_input();
    out_stream_allocate(length < max_length ? length : max_length);
    Coder coder{};
    decode_file(coder);
}
