// Makes the fuzz seed corpus: small generated inputs encoded by every coder,
// in files named <coder>-<input>; each holds the coder's number in
// all_coders (the fuzz targets' selector byte) followed by the container.
// A coder appended to the list adds its files and changes no other. With
// --check it compares an existing corpus with what it would write, so that a
// change of any coder's bytes shows up, and names the command that
// regenerates it.
//
// Usage: talvorn_make_seed_corpus [--check] DIRECTORY
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_harness.h"
#include "generators/generated_inputs.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

struct seed_input {
    const char* name;
    bytes data;
    bool long_decode = false;  // named by a selector that lifts the decode target's cap
};

// Two MiB of one byte with another every 4 KiB: a container of a few
// hundred bytes that decodes past the decode target's usual cap.
bytes long_run() {
    bytes b(size_t{2} << 20, 'a');
    for (size_t i = 0; i < b.size(); i += 4096) b[i] = static_cast<uint8_t>('b' + i / 4096 % 25);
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
        {"noise_200", generate_input(input_kind::random, 200, 1)},
        // Long enough to pass several rescales of the model, with bytes that
        // drop out and return.
        {"text_700", generate_input(input_kind::text, 700, 7)},
        {"long_run", long_run(), true},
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
                encode_as_programs_do<Coder>();
                const uint8_t selector =
                    input.long_decode ? long_decode_selector(index) : static_cast<uint8_t>(index);
                seed_file file{std::string(Coder::name) + "-" + input.name, bytes{selector}};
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
    std::set<std::string> made;
    for (const seed_file& file : seed_files()) {
        made.insert(file.name);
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
    if (check) {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
            if (made.count(entry.path().filename().string()) != 0) continue;
            std::fprintf(stderr, "%s: made by no coder of this build; remove it\n", entry.path().string().c_str());
            ++failures;
        }
        if (failures != 0) {
            std::fprintf(stderr, "regenerate the corpus with: %s %s\n", argv[0], dir.string().c_str());
        }
    }
    return failures == 0 ? 0 : 1;
}
