/*
 * Lists the inputs of a run and loads them one at a time into in_stream. gather_inputs() sorts out
 * each path, handing directories to walk_directory(); a path it cannot use adds a line to problems
 * and the others still go on. load_input() generates a built-in input or reads the file, and
 * reports failure as text, an empty string meaning success.
 */
#include "bench/inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "IOLIB/io_ramd.h"
#include "bench/synthetic.h"
#include "container/source_file.h"

namespace fs = std::filesystem;

namespace {

// The name of a file found under `dir`: the directory's own name and the
// path below it, so that files of two directories stay apart.
std::string name_below(const fs::path& dir, const fs::path& file) {
    // For dir "data/set/" the trailing slash leaves an empty filename, so the parent gives the
    // label "set", and data/set/a/x.txt becomes set/a/x.txt. A dir of . or .. has no name to show,
    // so only the path below it is used.
    fs::path base = dir.lexically_normal();
    if (base.filename().empty()) base = base.parent_path();
    fs::path label = base.filename();
    fs::path rel = file.lexically_relative(dir);
    if (label.empty() || label == "." || label == "..") return rel.generic_string();
    return (label / rel).generic_string();
}

void walk_directory(const std::string& arg, std::vector<bench_input>& inputs,
                    std::vector<std::string>& problems) {
    const fs::path dir(arg);
    std::vector<fs::path> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, ec), end;
    if (ec) {
        problems.push_back(arg + ": cannot read the directory: " + ec.message());
        return;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            problems.push_back(arg + ": cannot read the directory: " + ec.message());
            break;
        }
        std::error_code type_ec;
        // With an error code of its own, an entry whose type cannot be read is skipped without
        // ending the walk.
        if (it->is_regular_file(type_ec)) files.push_back(it->path());
    }
    // The library leaves the order of directory entries unspecified; sorting makes the list
    // repeatable.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) inputs.push_back({name_below(dir, f), f.string(), false});
}

std::string load_file(const std::string& path) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) return "cannot read: " + ec.message();
    if (size > MAX_SOURCE_SIZE) {
        return "too large (" + std::to_string(size) +
               " bytes): the compressed file holds lengths below 2147483648 bytes";
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return std::string("cannot open: ") + std::strerror(errno);
    const uint32_t len = static_cast<uint32_t>(size);
    uint8_t* data = in_stream_allocate(len);
    // Reading len bytes and then meeting the end shows that the size still holds: had a 100-byte
    // file grown to 101, fgetc would return a byte, not EOF. An empty file passes, since 0 bytes
    // read equals len.
    const bool complete = std::fread(data, 1, len, f) == len && std::fgetc(f) == EOF;
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || !complete) return "cannot read: the file changed or a read failed";
    return "";
}

}  // namespace

std::vector<bench_input> builtin_inputs() {
    std::vector<bench_input> inputs;
    for (const std::string& name : synthetic_names()) inputs.push_back({name, "", true});
    return inputs;
}

std::vector<bench_input> gather_inputs(const std::vector<std::string>& paths,
                                       std::vector<std::string>& problems) {
    std::vector<bench_input> inputs;
    for (const std::string& arg : paths) {
        std::error_code ec;
        const fs::file_status st = fs::status(arg, ec);
        // A missing path may show as an error or only as a not-found status, so both are tested.
        if (ec || !fs::exists(st)) {
            problems.push_back(arg + ": " + (ec ? ec.message() : "no such file or directory"));
        } else if (fs::is_directory(st)) {
            walk_directory(arg, inputs, problems);
        } else if (fs::is_regular_file(st)) {
            inputs.push_back({arg, arg, false});
        } else {
            problems.push_back(arg + ": not a regular file or a directory");
        }
    }
    return inputs;
}

uint64_t input_size(const bench_input& input) {
    if (input.builtin) return synthetic_size(input.name);
    std::error_code ec;
    const uintmax_t size = fs::file_size(input.path, ec);
    // On failure file_size() returns the largest uintmax_t, which must not pass for a length.
    return ec ? 0 : size;
}

std::string load_input(const bench_input& input) {
    if (input.builtin) {
        const std::vector<uint8_t> data = make_synthetic(input.name, synthetic_size(input.name));
        in_stream_load(data.data(), static_cast<uint32_t>(data.size()));
        return "";
    }
    return load_file(input.path);
}
