#include "IOLIB/io_ramd.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "PLATFORM/platform.h"

namespace {

using io_ramd_streams::in;
using io_ramd_streams::out;

// io_ramd's own buffers, which the streams use unless they view a caller's.
// They live until the process ends, as the streams do; they are handed back
// to the system at exit.
uint8_t* in_buffer = nullptr;
encode_buffer own_out;
// The output buffer the encoder writes into and grows: io_ramd's own, or one
// a caller keeps.
encode_buffer* encode_target = &own_out;

uint8_t* allocate(size_t size) {
    // std::free and std::realloc are later used on this block, so it must be one they accept.
    void* p = platform_allocate_buffer(size);
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<uint8_t*>(p);
}

}  // namespace

uint8_t* in_stream_allocate(uint32_t len) {
    uint8_t* data = allocate(size_t{len} + IN_STREAM_TAIL);
    std::memset(data + len, 0, IN_STREAM_TAIL);
    // Freed only once the new block is in hand: a failed allocation leaves the old input readable.
    std::free(in_buffer);
    in_buffer = data;
    in = {data, 0, len};
    return data;
}

void in_stream_load(const uint8_t* data, uint32_t len) {
    uint8_t* buffer = in_stream_allocate(len);
    if (len != 0) std::memcpy(buffer, data, len);
}

void out_stream_allocate(uint32_t capacity) {
    std::free(own_out.data);
    own_out = {};  // nothing left to free twice should the allocation throw
    own_out = {allocate(capacity), capacity};
    encode_target = &own_out;
    out_stream_rewind();
}

encode_buffer out_stream_release() {
    encode_buffer b = own_out;
    own_out = {};
    if (encode_target == &own_out) out_stream_rewind();
    return b;
}

void out_stream_encode_into(encode_buffer& b) {
    encode_target = &b;
    out_stream_rewind();
}

void out_stream_adopt(encode_buffer b) {
    std::free(own_out.data);
    own_out = b;
    encode_target = &own_out;
    out_stream_rewind();
}

void in_stream_view(const uint8_t* data, uint32_t len) { in = {data, 0, len}; }

void in_stream_rewind() { in.pos = 0; }

void out_stream_view(uint8_t* data, uint32_t capacity) { out = {data, 0, capacity}; }

void out_stream_rewind() { out = {encode_target->data, 0, encode_target->capacity}; }

void out_stream_cut(uint32_t len) {
    if (len < out.len) out.len = len;
}

void out_stream_grow(uint32_t room) {
    uint64_t needed = uint64_t{out.len} + room;
    if (needed <= out.capacity) return;
    if (out.data != encode_target->data) throw std::logic_error("io_ramd: a viewed output buffer cannot grow");
    uint64_t grown = uint64_t{out.capacity} * 2;
    if (grown < needed) grown = needed;
    if (grown > UINT32_MAX) grown = UINT32_MAX;
    if (grown < needed) throw std::bad_alloc();
    void* p = std::realloc(out.data, static_cast<size_t>(grown));
    if (p == nullptr) throw std::bad_alloc();
    *encode_target = {static_cast<uint8_t*>(p), static_cast<uint32_t>(grown)};
    out.data = encode_target->data;
    out.capacity = encode_target->capacity;
}
