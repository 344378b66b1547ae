// The one error of the decode loops: damaged compressed input. It carries its
// message text, leaves the loop and is reported by the driver.
#pragma once

#include <stdexcept>

inline constexpr const char CORRUPT_INPUT_MESSAGE[] = "Input data corrupt";

class corrupt_input : public std::runtime_error {
public:
    corrupt_input() : std::runtime_error(CORRUPT_INPUT_MESSAGE) {}
};

// Kept out of line so that the throw does not bloat the hot loops.
[[noreturn]] void raise_corrupt_input();
