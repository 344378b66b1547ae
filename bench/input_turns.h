// One input measured in turns: its session, its recorded intervals and
// every measurement's runs so far (memcpy, the model alone, each coder full
// and alone), as turns that bench/turns.h takes alone or in rounds with other
// inputs' turns; then its figures, and its cold runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_coders.h"
#include "bench/coder_unit.h"
#include "bench/interval_trace.h"
#include "bench/measure.h"
#include "bench/records.h"
#include "bench/turns.h"

class input_turns {
public:
    // Takes over the input that in_stream holds (its entropy and intervals
    // worked out here, untimed). `keep_bytes`: the input is copied, so that
    // in_stream's buffer may take the next input while this one is measured
    // in the same rounds. `coders`: indices into coder_names().
    input_turns(std::string name, size_t number, const std::vector<size_t>& coders, const run_plan& plan,
                bool keep_bytes);
    input_turns(const input_turns&) = delete;
    input_turns& operator=(const input_turns&) = delete;

    const std::string& name() const { return name_; }
    uint32_t length() const { return static_cast<uint32_t>(result_.length); }

    // Every measurement of the input, in the order of a round.
    const std::vector<measurement_turns>& measurements() const { return measurements_; }

    // The figures of the runs taken; ends the session, which no cold run
    // may have beside it.
    input_result finish();

    // The cold runs of every coder, into the figures finish() gave, once no
    // input's session is alive; in_stream then holds this input.
    void cold_runs(input_result& r, const turn_watch& watch);

private:
    std::string name_;
    size_t number_;
    std::vector<size_t> coders_;
    run_plan plan_;
    std::vector<uint8_t> bytes_;  // kept: the input and its zero tail; else empty
    input_result result_;
    std::optional<input_session> session_;
    interval_trace trace_;
    loss_reference reference_;
    // Slot 0 of the session keeps the model's container, slot 1 + k coder k's.
    measured_runs copy_;
    std::unique_ptr<model_alone> model_;
    std::vector<coder_turns> turns_;
    std::vector<measurement_turns> measurements_;
};
