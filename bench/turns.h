// The one loop every measuring goes through: measurements taken in turns,
// round after round, until each has its runs. Back to back a measurement's
// first turn takes all its runs, so the rounds are one; interleaved each
// turn takes one timed run (bench/measure.h), so a round holds one run of
// every measurement given, whichever inputs they belong to.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// One measurement: a turn of its runs, and whether they are done. What it
// measures is named for the status line and for whoever watches the turns.
struct measurement_turns {
    size_t input_number = 0;  // the input's place in the run, from 1
    std::string input;
    std::string step;  // "memcpy", "model alone", a coder's name
    std::function<void()> turn;
    std::function<bool()> done;
};

// Called before each turn, with the measurement about to take it; empty:
// nobody watches.
using turn_watch = std::function<void(const measurement_turns&)>;

// One turn of each measurement whose runs are not done, in the order given;
// false when none had any left.
bool take_round(const std::vector<measurement_turns>& measurements, const turn_watch& watch);

// Rounds until every measurement's runs are done.
void take_rounds(const std::vector<measurement_turns>& measurements, const turn_watch& watch);
