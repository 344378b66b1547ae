// The coders the bench can measure: those of the programs, chosen by
// name, and the model alone as a reference.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/cold_runs.h"
#include "bench/interval_trace.h"
#include "bench/measure.h"

// The coders' names, in the order of all_coders.
const std::vector<std::string>& coder_names();

// Measures the coder at `index` of coder_names(), through the model and
// alone on `trace`, the input's recorded intervals, with its loss split
// fitted against `reference` (loss_reference_of(trace)). The coder is chosen
// here, once; the measured loops are each coder's own unit.
coder_measurement measure_coder_at(size_t index, input_session& session, const run_plan& plan,
                                   const interval_trace& trace, const loss_reference& reference);

// The cold runs of the coder at `index`, into the figures of its warm ones.
void measure_cold_at(size_t index, cold_files& files, const run_plan& plan, coder_measurement& m);

// The same loops with the model_only coder.
coder_measurement measure_model_alone(input_session& session, const run_plan& plan);
