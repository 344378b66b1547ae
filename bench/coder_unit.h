// Every measured loop of one coder: its full encode and decode runs through
// the model, then the coder alone on the recorded intervals, and its loss
// over the ideal taken apart.
//
// The definition is compiled once per coder, in a unit of its own that the
// build writes (coder_unit_<name>.cpp), as each program is its own unit:
// the compiler's inlining choices depend on what else a unit holds, and a
// unit with all coders' loops measured up to a third slower than the
// programs. Callers see only this declaration.
#pragma once

#include "bench/cold_runs.h"
#include "bench/interval_trace.h"
#include "bench/measure.h"

template <class Coder>
coder_measurement measure_coder_unit(input_session& session, const run_plan& plan, const interval_trace& trace,
                                     const loss_reference& reference);

// The cold runs, after the warm ones have filled `m` (no session alive).
template <class Coder>
void measure_cold_unit(cold_files& files, const run_plan& plan, coder_measurement& m);
