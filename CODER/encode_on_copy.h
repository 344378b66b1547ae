// Encoding on a copy: what a coder's state becomes, and how many bytes it
// writes, after some more operations, with the stream left as it was. The
// copy writes into out_stream as any encoder does; coders only append to it,
// so cutting those bytes off again leaves the original's output whole.
#pragma once

#include <cstdint>

#include "IOLIB/io_ramd.h"

template <class Coder>
struct encoded_copy {
    Coder coder;       // the copy, after `steps`
    uint32_t written;  // the bytes it wrote, no longer in out_stream
};

// Runs `steps(copy)` on a copy of `coder` after making room for the copy's
// reserve and `extra_room` bytes more (room beyond the reserve lets a test
// count a reserve that was too small rather than write past the buffer).
template <class Coder, class Steps>
encoded_copy<Coder> encode_on_copy(const Coder& coder, Steps steps, uint32_t extra_room = 0) {
    encoded_copy<Coder> copy{coder, 0};
    const uint32_t len = out_stream.len;
    out_stream_reserve(copy.coder.output_reserve() + extra_room);
    steps(copy.coder);
    copy.written = out_stream.len - len;
    out_stream_cut(len);
    return copy;
}
