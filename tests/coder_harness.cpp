/*
 * Converts test data between strings, hex text and byte vectors, and loads byte vectors into the
 * shared in_stream.
 */
#include "tests/coder_harness.h"

bytes to_bytes(const std::string& s) { return bytes(s.begin(), s.end()); }

void load_input(const bytes& input) { in_stream_load(input.data(), static_cast<uint32_t>(input.size())); }

std::string hex(const bytes& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) {
        if (i) s += ' ';
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

bytes from_hex(const std::string& text) {
    bytes b;
    for (size_t i = 0; i + 1 < text.size() + 1; ) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        // A lone last digit counts as a whole byte, so "F" gives 15; stoul throws on text such as
        // "GG".
        b.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return b;
}
