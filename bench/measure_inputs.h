// The measuring of a run's inputs: each on its own, back to back, or,
// interleaved, all of them in the same rounds, so that every figure's runs
// are spread over the whole run and the machine's speed over that time
// falls on every figure alike.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/inputs.h"
#include "bench/options.h"
#include "bench/records.h"
#include "bench/turns.h"

// The inputs an interleaved run keeps in memory together, in bytes (each
// held with its containers, encode buffer and intervals, about 25 to 33
// bytes per input byte); beyond it each input's runs are interleaved among
// themselves.
constexpr uint64_t ROUNDS_HELD_BYTES = uint64_t{64} << 20;

// Whether an interleaved run takes its rounds across all of `inputs`: they
// fit within ROUNDS_HELD_BYTES. False for a run back to back.
bool rounds_across_inputs(const std::vector<bench_input>& inputs, const run_plan& plan);

// Measures `inputs` into `measured`, in their order; an input that cannot be
// loaded or held is told through `warn` and left out. Returns whether any
// was left out. `watch` is shown each step as it starts: an input's
// "loading" and "intervals" and its cold runs ("<coder> cold"), as
// measurements that take no turn, and every turn. A round trip that fails
// throws verification_error.
bool measure_inputs(const std::vector<bench_input>& inputs, const bench_options& o, const turn_watch& watch,
                    const std::function<void(const std::string&)>& warn, std::vector<input_result>& measured);
