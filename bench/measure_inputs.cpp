/*
 * Measures the inputs group by group: a group's inputs are loaded and set up, their turns are
 * taken in shared rounds, and then their results are finished and the cold runs made. An input
 * that cannot be loaded or set up for lack of memory is warned about and skipped while the others
 * go on. A verification_error is not caught here and ends the measuring.
 */
#include "bench/measure_inputs.h"

#include <memory>
#include <new>
#include <utility>

#include "bench/input_turns.h"
#include "bench/turns.h"

namespace {

uint64_t total_size(const std::vector<bench_input>& inputs) {
    uint64_t total = 0;
    for (const bench_input& in : inputs) total += input_size(in);
    return total;
}

// The inputs measured in the same rounds, by their places in `inputs`: all
// of them, interleaved, where they fit in memory together; else each alone.
std::vector<std::vector<size_t>> groups_of(const std::vector<bench_input>& inputs, const run_plan& plan,
                                           const std::function<void(const std::string&)>& warn) {
    // Three inputs give {{0, 1, 2}} when the rounds span them, and {{0}, {1}, {2}} otherwise.
    std::vector<std::vector<size_t>> groups;
    if (rounds_across_inputs(inputs, plan)) {
        groups.emplace_back();
        for (size_t i = 0; i < inputs.size(); ++i) groups.back().push_back(i);
        return groups;
    }
    if (plan.interleave) {
        warn("--interleave: the inputs hold " + std::to_string(total_size(inputs)) + " bytes, more than the " +
             std::to_string(ROUNDS_HELD_BYTES) +
             " kept in memory for rounds across them; each input's runs are interleaved on their own");
    }
    for (size_t i = 0; i < inputs.size(); ++i) groups.push_back({i});
    return groups;
}

}  // namespace

// The limit is inclusive and counts the input bytes alone, not the buffers made for them, so
// memory can still run out in a group that passes.
bool rounds_across_inputs(const std::vector<bench_input>& inputs, const run_plan& plan) {
    return plan.interleave && total_size(inputs) <= ROUNDS_HELD_BYTES;
}

bool measure_inputs(const std::vector<bench_input>& inputs, const bench_options& o, const turn_watch& watch,
                    const std::function<void(const std::string&)>& warn, std::vector<input_result>& measured) {
    bool skipped = false;
    for (const std::vector<size_t>& group : groups_of(inputs, o.plan, warn)) {
        // The first pass: each input loaded and its untimed work done (the
        // intervals, and interleaved, the warm-up runs in a turn of their
        // own), so that the rounds that follow hold timed runs alone.
        std::vector<std::unique_ptr<input_turns>> held;
        for (size_t i : group) {
            watch({i + 1, inputs[i].name, "loading", {}, {}});
            std::string problem;
            std::unique_ptr<input_turns> input;
            try {
                problem = load_input(inputs[i]);
                if (problem.empty()) {
                    watch({i + 1, inputs[i].name, "intervals", {}, {}});
                    input = std::make_unique<input_turns>(inputs[i].name, i + 1, o.coders, o.plan, group.size() > 1);
                    if (o.plan.interleave && o.plan.warmup > 0) take_round(input->measurements(), watch);
                    // An input is held only once its set-up and warm-up have succeeded. One that
                    // ran out of memory before this is freed at the end of this iteration, before
                    // the next is loaded.
                    held.push_back(std::move(input));
                }
            } catch (const std::bad_alloc&) {
                problem = "not enough memory for its buffers";
            }
            if (!problem.empty()) {
                warn(inputs[i].name + ": " + problem + ", skipped");
                skipped = true;
            }
        }
        std::vector<input_result> results;
        try {
            std::vector<measurement_turns> round;
            for (const auto& h : held) round.insert(round.end(), h->measurements().begin(), h->measurements().end());
            take_rounds(round, watch);
            for (const auto& h : held) results.push_back(h->finish());
            // results[k] belongs to held[k], as the loop above filled it in the same order; every
            // input of the group is finished before the first cold run.
            for (size_t k = 0; k < held.size(); ++k) held[k]->cold_runs(results[k], watch);
        } catch (const std::bad_alloc&) {
            // Running out of memory here costs the whole group, inputs already finished included,
            // because their results are still local; the next group goes on.
            for (const auto& h : held) warn(h->name() + ": not enough memory for its buffers, skipped");
            skipped = skipped || !held.empty();
            continue;
        }
        measured.insert(measured.end(), results.begin(), results.end());
    }
    return skipped;
}
