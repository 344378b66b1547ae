/*
 * Holds the files that cold runs read, and checks what those runs leave in out_stream. The
 * constructor copies in_stream to memory and to a temporary file, since each cold run loads
 * in_stream anew. After an encode, end_encode compares the length and stores the first container
 * for the decodes; after a decode, end_decode compares the bytes with the copy.
 */
#include "bench/cold_runs.h"

#include <cstring>

#include "IOLIB/io_ramd.h"

namespace {

std::FILE* temporary_file(const std::string& input) {
    std::FILE* f = std::tmpfile();
    if (f == nullptr) throw verification_error(input + ": cannot create a temporary file for the cold runs");
    return f;
}

}  // namespace

cold_files::cold_files(std::string input_name)
    : name_(std::move(input_name)), original_(in_stream.data, in_stream.data + in_stream.len),
      source_(temporary_file(name_)), container_(nullptr) {
    container_ = temporary_file(name_);
    // An empty input has no buffer to hand to fwrite.
    const bool written =
        original_.empty() || std::fwrite(original_.data(), 1, original_.size(), source_) == original_.size();
    // Flushing brings out a write error here, before a timed run reads the file.
    if (!written || std::fflush(source_) != 0) {
        failed("cold runs", "cannot write the temporary source file");
    }
}

cold_files::~cold_files() {
    std::fclose(source_);
    std::fclose(container_);
}

std::FILE* cold_files::source() {
    // Each run reads to the end of the file, so the next must start from the beginning again.
    std::rewind(source_);
    return source_;
}

std::FILE* cold_files::container() {
    std::rewind(container_);
    return container_;
}

void cold_files::end_encode(bool first_run, uint64_t container_bytes, const char* coder) {
    if (out_stream.len != container_bytes) {
        failed(coder, "the cold encoder wrote " + std::to_string(out_stream.len) + " bytes unlike the warm runs (" +
                          std::to_string(container_bytes) + " bytes)");
    }
    // Later runs stop here: their length has been compared, and the first container stays in use.
    if (!first_run) return;
    // A fresh file each coder: the container of the coder before may be longer.
    std::fclose(container_);
    container_ = temporary_file(name_);
    if (std::fwrite(out_stream.data, 1, out_stream.len, container_) != out_stream.len || std::fflush(container_) != 0) {
        failed(coder, "cannot write the temporary container file");
    }
}

void cold_files::end_decode(bool verify, const char* coder) {
    if (!verify) return;
    // Comparing lengths first keeps memcmp inside both buffers; an empty output skips it, as its
    // pointers may be null.
    if (out_stream.len != original_.size() ||
        (out_stream.len != 0 && std::memcmp(out_stream.data, original_.data(), out_stream.len) != 0)) {
        failed(coder, "round trip failed in a cold run");
    }
}

void cold_files::failed(const char* coder, const std::string& what) {
    throw verification_error(std::string(coder) + " on " + name_ + ": " + what);
}
