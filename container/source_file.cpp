/*
 * Reads a source whole into in_stream: file_size finds the size and rewinds, then load_source
 * reads that many bytes, probes for one more and, if there is one, goes on in chunks.
 */
#include "container/source_file.h"

#include <vector>

#include "IOLIB/io_ramd.h"

bool file_size(std::FILE* f, uint32_t& size) {
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    long end = std::ftell(f);
    if (std::fseek(f, 0, SEEK_SET) != 0 || end < 0 || static_cast<uint64_t>(end) > MAX_SOURCE_SIZE) {
        return false;
    }
    size = static_cast<uint32_t>(end);
    return true;
}

source_read load_source(std::FILE* source) {
    uint32_t size = 0;
    if (!file_size(source, size)) return source_read::failed;
    uint8_t* data = in_stream_allocate(size);
    if (std::fread(data, 1, size, source) != size) return source_read::failed;
    // Reading exactly `size` bytes does not show whether the file ends there; one more byte does.
    int next = std::fgetc(source);
    if (next == EOF) return std::ferror(source) ? source_read::failed : source_read::whole;
    // More than the size said: the rest, then the whole again in one buffer.
    std::vector<uint8_t> whole(data, data + size);
    whole.push_back(static_cast<uint8_t>(next));
    constexpr size_t CHUNK = size_t{1} << 16;
    for (size_t got = CHUNK; got == CHUNK;) {
        // Checked before each chunk, so an endless source stops at most one chunk past the limit;
        // the check after the loop covers the last chunk.
        if (whole.size() > MAX_SOURCE_SIZE) return source_read::too_large;
        size_t end = whole.size();
        whole.resize(end + CHUNK);
        got = std::fread(whole.data() + end, 1, CHUNK, source);
        whole.resize(end + got);
    }
    if (std::ferror(source)) return source_read::failed;
    if (whole.size() > MAX_SOURCE_SIZE) return source_read::too_large;
    in_stream_load(whole.data(), static_cast<uint32_t>(whole.size()));
    return source_read::whole;
}
