// The coders the bench can measure: those of the programs, chosen by
// name, and the model alone as a reference.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/coder_unit.h"
#include "bench/cold_runs.h"
#include "bench/interval_trace.h"
#include "bench/measure.h"
#include "bench/model_only_coder.h"

// The coders' names, in the order of all_coders.
const std::vector<std::string>& coder_names();

// Measures the coder at `index` of coder_names(), through the model and
// alone on `trace`, the input's recorded intervals, with its loss split
// fitted against `reference` (loss_reference_of(trace)). The coder is chosen
// here, once; the measured loops are each coder's own unit.
coder_measurement measure_coder_at(size_t index, input_session& session, const run_plan& plan,
                                   const interval_trace& trace, const loss_reference& reference);

// The same in turns (bench/coder_unit.h): one turn, and the figures once
// every turn is done.
void coder_turn_at(size_t index, input_session& session, const run_plan& plan, const interval_trace& trace,
                   coder_turns& turns);
coder_measurement coder_result_at(size_t index, input_session& session, const interval_trace& trace,
                                  const loss_reference& reference, const coder_turns& turns);
bool coder_done(const run_plan& plan, const coder_turns& turns);

// The cold runs of the coder at `index`, into the figures of its warm ones.
void measure_cold_at(size_t index, cold_files& files, const run_plan& plan, coder_measurement& m);

// The same loops with the model_only coder, in turns: its trace and its runs.
class model_alone {
public:
    explicit model_alone(const input_session& session);
    model_alone(const model_alone&) = delete;
    model_alone& operator=(const model_alone&) = delete;

    void turn(input_session& session, const run_plan& plan) { coder_turn(session, plan, runs_, coder_); }
    bool done(const run_plan& plan) const { return plan_done(plan, runs_); }
    coder_measurement result(const input_session& session) const { return coder_result(session, runs_, coder_); }

private:
    std::vector<uint32_t> trace_;
    model_only coder_;
    measured_runs runs_;
};

// All runs of the model alone, back to back.
coder_measurement measure_model_alone(input_session& session, const run_plan& plan);
