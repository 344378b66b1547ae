// The source of a run, read whole into in_stream.
#pragma once

#include <cstdint>
#include <cstdio>

// Largest source a run takes: what file_size can tell on every platform
// (ftell gives a long, 32 bits on Windows). The container's 32-bit length and
// an encoding's starting room (encode_capacity, below 2^32 for up to about
// 2.8 GB) would hold more.
constexpr uint64_t MAX_SOURCE_SIZE = (uint64_t{1} << 31) - 1;

// Seeks to the end, takes the position, seeks back.
bool file_size(std::FILE* f, uint32_t& size);

enum class source_read { whole, failed, too_large };

// Loads the whole source into in_stream: one read of the size the file
// reports, and reads beyond it to the end of a file whose size says less than
// it holds (those of /proc say 0). A file that gives fewer bytes than its
// size changed while it was read, and is not taken (failed); one that holds
// more than MAX_SOURCE_SIZE is too_large. Throws std::bad_alloc.
source_read load_source(std::FILE* source);
