// talvorn_generate: writes one generated input to a file, so that the
// program-level tests take their inputs from the same generators as the unit
// tests, the bench and perf.
//
// Usage: talvorn_generate KIND SIZE SEED FILE
//   KIND: text, skewed, random, runs, executable, all_values or least_likely
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "generators/generated_inputs.h"

namespace {

constexpr input_kind KINDS[] = {input_kind::text,       input_kind::skewed,     input_kind::random,
                                input_kind::runs,       input_kind::executable, input_kind::all_values,
                                input_kind::least_likely};

bool parse_number(const char* text, unsigned long long& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return *text >= '0' && *text <= '9' && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long size = 0, seed = 0;
    const input_kind* kind = nullptr;
    if (argc == 5) {
        for (const input_kind& k : KINDS) {
            if (std::strcmp(argv[1], input_kind_name(k)) == 0) kind = &k;
        }
    }
    if (kind == nullptr || !parse_number(argv[2], size) || !parse_number(argv[3], seed)) {
        std::fprintf(stderr, "usage: %s KIND SIZE SEED FILE\n", argc > 0 ? argv[0] : "talvorn_generate");
        return 2;
    }
    const std::vector<uint8_t> data = generate_input(*kind, static_cast<size_t>(size), seed);
    std::FILE* f = std::fopen(argv[4], "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "cannot create %s\n", argv[4]);
        return 1;
    }
    const bool written = (data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size());
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
