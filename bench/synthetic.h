// The built-in inputs: generated in memory from a fixed seed, so that the
// bench runs on a machine with no data and gives the same bytes everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct synthetic_input {
    std::string name;
    std::vector<uint8_t> data;
};

// The kinds, in the order the bench measures them.
std::vector<std::string> synthetic_names();

// One input by name (one of synthetic_names()), `size` bytes long.
std::vector<uint8_t> make_synthetic(const std::string& name, size_t size);

// The size the built-in set gives the input: 1 MiB, and half of that for
// uniform random bytes, which the model searches slowest (all 256 values
// seen, each equally far down the table). 3.5 MiB in all.
size_t synthetic_size(const std::string& name);
