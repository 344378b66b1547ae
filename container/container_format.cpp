/*
 * Writes and reads the length header with shifts, lowest byte first, so the layout does not depend
 * on the machine's byte order.
 */
#include "container/container_format.h"

#include "IOLIB/io_ramd.h"

void write_header(uint32_t length) {
    out_stream_reserve(HEADER_BYTES);
    for (uint32_t i = 0; i < HEADER_BYTES; ++i) put_byte(static_cast<uint8_t>(length >> (8 * i)));
}

bool read_header(uint32_t& length) {
    if (in_stream.len - in_stream.pos < HEADER_BYTES) return false;
    length = 0;
    for (uint32_t i = 0; i < HEADER_BYTES; ++i) length |= uint32_t{get_byte()} << (8 * i);
    return true;
}
