// The inputs of a run: files and directories from the command line, or the
// built-in set. Only the list is made up front; each input is loaded into
// in_stream when its turn comes (an interleaved run keeps a copy of each).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct bench_input {
    std::string name;  // as shown in the results
    std::string path;  // the file; empty for a built-in input
    bool builtin = false;
};

// The built-in inputs, by their names.
std::vector<bench_input> builtin_inputs();

// Files in the order given; a directory's regular files, walked to the
// bottom, in the order of their paths. A path that is neither, or a
// directory that cannot be read, is added to `problems` with its reason.
std::vector<bench_input> gather_inputs(const std::vector<std::string>& paths,
                                       std::vector<std::string>& problems);

// The input's length in bytes before it is loaded; 0 where it cannot be
// told (the load then says why).
uint64_t input_size(const bench_input& input);

// Loads the input into in_stream (with its zero tail). Returns an empty
// string, or why it could not: unreadable, or beyond the container's limit.
std::string load_input(const bench_input& input);
