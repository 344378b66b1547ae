#include "IOLIB/io_ramd.h"

#include <cstdlib>
#include <cstring>
#include <new>

input_stream in_stream;
output_stream out_stream;

namespace {

// The buffers live until the process ends, as the streams do; they are
// handed back to the system at exit.
uint8_t* allocate(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<uint8_t*>(p);
}

}  // namespace

uint8_t* in_stream_allocate(uint32_t len) {
    uint8_t* data = allocate(size_t{len} + IN_STREAM_TAIL);
    std::memset(data + len, 0, IN_STREAM_TAIL);
    std::free(const_cast<uint8_t*>(in_stream.data));
    in_stream.data = data;
    in_stream.len = len;
    in_stream.pos = 0;
    return data;
}

void in_stream_load(const uint8_t* data, uint32_t len) {
    uint8_t* buffer = in_stream_allocate(len);
    if (len != 0) std::memcpy(buffer, data, len);
}

void out_stream_allocate(uint32_t capacity) {
    std::free(out_stream.data);
    out_stream.data = allocate(capacity);
    out_stream.len = 0;
    out_stream.capacity = capacity;
}

void out_stream_grow(uint32_t room) {
    uint64_t needed = uint64_t{out_stream.len} + room;
    if (needed <= out_stream.capacity) return;
    uint64_t grown = uint64_t{out_stream.capacity} * 2;
    if (grown < needed) grown = needed;
    if (grown > UINT32_MAX) grown = UINT32_MAX;
    if (grown < needed) throw std::bad_alloc();
    void* p = std::realloc(out_stream.data, static_cast<size_t>(grown));
    if (p == nullptr) throw std::bad_alloc();
    out_stream.data = static_cast<uint8_t*>(p);
    out_stream.capacity = static_cast<uint32_t>(grown);
}
