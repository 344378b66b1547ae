// io_ramd: the two process-wide in-memory byte streams that the model and
// every coder read and write. Only io_ramd changes them, through get_byte,
// put_byte and the functions below; everyone else reads in_stream and
// out_stream as they stand.
//
// in_stream  holds the whole source file. Its buffer carries IN_STREAM_TAIL
//            zero bytes after the last real byte, so get_byte() needs no end
//            test: a decoder that runs past the data reads zeros. The decode
//            loop checks the position once per output byte, long before the
//            tail can be used up (no coder reads more than a few bytes per
//            output byte).
// out_stream holds the result. The coders write without a capacity test; the
//            encode loop makes room once per input byte (out_stream_reserve).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct input_stream {
    const uint8_t* data = nullptr;
    uint32_t pos = 0;
    uint32_t len = 0;
};

struct output_stream {
    uint8_t* data = nullptr;
    uint32_t len = 0;
    uint32_t capacity = 0;
};

namespace io_ramd_streams {
inline input_stream in;
inline output_stream out;
}  // namespace io_ramd_streams

inline constexpr const input_stream& in_stream = io_ramd_streams::in;
inline constexpr const output_stream& out_stream = io_ramd_streams::out;

// Zero bytes kept after the input. It must exceed what any coder may read
// past the end of a complete payload plus what it reads for one output byte
// (at most 14: two renormalisations of seven bytes) or at its start (8).
constexpr uint32_t IN_STREAM_TAIL = 64;

inline uint8_t get_byte() { return io_ramd_streams::in.data[io_ramd_streams::in.pos++]; }

// The next four bytes as one number, the first of them highest, none of
// them taken: the zero tail covers the read as it covers get_byte.
inline uint32_t peek_bytes() {
    const uint8_t* p = io_ramd_streams::in.data + io_ramd_streams::in.pos;
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// Takes the next n bytes (n <= 3) unread.
inline void skip_bytes(uint32_t n) { io_ramd_streams::in.pos += n; }

// The next n bytes (n <= 3) as one number, the first of them highest, as n
// calls of get_byte would give them, without a branch on n.
inline uint32_t get_bytes(uint32_t n) {
    const uint32_t next4 = peek_bytes();
    skip_bytes(n);
    return static_cast<uint32_t>((uint64_t{next4} << (8 * n)) >> 32);
}

inline void put_byte(uint8_t b) { io_ramd_streams::out.data[io_ramd_streams::out.len++] = b; }

// The room after out_stream.len that out_stream_reserve has made. A coder
// that writes a block backwards writes it at the far end of this room, then
// hands its bytes over with put_bytes.
inline uint8_t* out_stream_room() { return io_ramd_streams::out.data + io_ramd_streams::out.len; }

// Appends n bytes from p, which may lie in out_stream_room().
inline void put_bytes(const uint8_t* p, uint32_t n) {
    std::memmove(io_ramd_streams::out.data + io_ramd_streams::out.len, p, n);
    io_ramd_streams::out.len += n;
}

// Buffers, allocated once per run and kept until the process ends. Each
// throws std::bad_alloc when the memory cannot be had.
// in_stream_allocate: len bytes for the data plus the zero tail; returns the
// buffer to read the source into.
uint8_t* in_stream_allocate(uint32_t len);
// in_stream_load: a fresh input holding a copy of `len` bytes at `data`.
void in_stream_load(const uint8_t* data, uint32_t len);
// out_stream_allocate: a buffer of exactly `capacity` bytes.
void out_stream_allocate(uint32_t capacity);

// An output buffer that the encoder writes into and grows, held by whoever
// keeps it between runs (the bench's inputs, measured in the same rounds,
// each keep their own, as each has one back to back).
struct encode_buffer {
    uint8_t* data = nullptr;
    uint32_t capacity = 0;
};
// out_stream_release: hands io_ramd's own output buffer (as allocated or
// grown last) to the caller; io_ramd has none until it allocates or adopts
// one.
encode_buffer out_stream_release();
// out_stream_encode_into: out_stream is `b`, empty; the encoder grows it
// there, and out_stream_rewind comes back to it, until out_stream_allocate
// or out_stream_adopt. `b` must stay where it is meanwhile.
void out_stream_encode_into(encode_buffer& b);
// out_stream_adopt: `b` becomes io_ramd's own output buffer (the one it had
// is freed), and out_stream is it, empty.
void out_stream_adopt(encode_buffer b);

// Streams over buffers that the caller keeps (the bench's and the tools'
// repeated runs), and rewinding for the next run. io_ramd's own buffers stay
// allocated meanwhile.
// in_stream_view: reads `len` bytes at `data`, which IN_STREAM_TAIL zero
// bytes follow; from the start.
void in_stream_view(const uint8_t* data, uint32_t len);
// in_stream_rewind: reads the same input again from the start.
void in_stream_rewind();
// out_stream_view: a decoder writes `capacity` bytes at `data`; the buffer
// cannot grow, so an encoder must not write there.
void out_stream_view(uint8_t* data, uint32_t capacity);
// out_stream_rewind: back on the buffer the encoder writes into (io_ramd's
// own, or the one out_stream_encode_into gave), as grown last, empty.
void out_stream_rewind();
// out_stream_cut: drops what was written after the first `len` bytes.
void out_stream_cut(uint32_t len);
// out_stream_reserve: grows the buffer so that at least `room` bytes fit after
// out_stream.len. The capacity the driver chose stays the logical capacity
// for the decoder; only the encoder calls this. The test is inline, since the
// encode loop makes it for every input byte; the growth is not.
void out_stream_grow(uint32_t room);
inline void out_stream_reserve(uint32_t room) {
    if (uint64_t{out_stream.len} + room > out_stream.capacity) [[unlikely]] out_stream_grow(room);
}
