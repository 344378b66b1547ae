// Makes the fuzz seed corpus: small generated inputs encoded by every coder,
// each file the coder's number in all_coders followed by the container, the
// form the fuzz targets read. With --check it compares an existing corpus
// with what it would write, so that a change of any coder's bytes shows up.
//
// Usage: talvorn_make_seed_corpus [--check] DIRECTORY
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_harness.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

struct seed_input {
    const char* name;
    bytes data;
};

// A fixed linear congruential sequence, so the corpus is the same everywhere.
bytes noise(size_t n, uint32_t seed) {
    bytes b(n);
    for (uint8_t& v : b) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<uint8_t>(seed >> 16);
    }
    return b;
}

// Words of a small alphabet with a skewed choice of letters: long enough to
// pass several rescales of the model, with bytes that drop out and return.
bytes skewed_text(size_t n) {
    static const char letters[] = "eeeeeeetttttaaaooinnsshrdlu  \n,.";
    bytes b(n);
    uint32_t seed = 7;
    for (uint8_t& v : b) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<uint8_t>(letters[(seed >> 16) % (sizeof letters - 1)]);
    }
    return b;
}

std::vector<seed_input> seed_inputs() {
    bytes rising(256);
    for (size_t i = 0; i < rising.size(); ++i) rising[i] = static_cast<uint8_t>(i);
    const char* abra = "abracadabra";
    return {
        {"empty", {}},
        {"one_byte", {0x41}},
        {"abracadabra", bytes(abra, abra + std::strlen(abra))},
        {"run_300", bytes(300, 0x7A)},
        {"all_bytes", rising},
        {"noise_200", noise(200, 1)},
        {"text_700", skewed_text(700)},
    };
}

struct seed_file {
    std::string name;
    bytes content;
};

std::vector<seed_file> seed_files() {
    std::vector<seed_file> files;
    for (size_t index = 0; index < CODER_COUNT; ++index) {
        for (const seed_input& input : seed_inputs()) {
            auto encode = [&]<class Coder>() {
                in_stream_load(input.data.data(), static_cast<uint32_t>(input.data.size()));
                encode_container<Coder>();
                seed_file file{std::string(Coder::name) + "-" + input.name,
                               bytes{static_cast<uint8_t>(index)}};
                file.content.insert(file.content.end(), out_stream.data,
                                    out_stream.data + out_stream.len);
                files.push_back(file);
            };
            with_coder_at(index, encode);
        }
    }
    return files;
}

bool read_file(const fs::path& path, bytes& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool write_file(const fs::path& path, const bytes& content) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] DIRECTORY\n", argv[0]);
        return 2;
    }
    const fs::path dir = argv[argc - 1];
    int failures = 0;
    for (const seed_file& file : seed_files()) {
        const fs::path path = dir / file.name;
        if (check) {
            bytes existing;
            if (!read_file(path, existing) || existing != file.content) {
                std::fprintf(stderr, "%s: missing or not what the encoder makes now\n",
                             path.string().c_str());
                ++failures;
            }
        } else if (!write_file(path, file.content)) {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
