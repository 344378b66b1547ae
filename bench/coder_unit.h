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

// The runs of one coder so far: through the model, and alone.
struct coder_turns {
    measured_runs full;
    measured_runs alone;
};

// One turn of the coder's runs, full then alone; the container kept in the
// session's current slot.
template <class Coder>
void coder_unit_turn(input_session& session, const run_plan& plan, const interval_trace& trace, coder_turns& turns);

// The coder's figures once its turns are done, with its loss split.
template <class Coder>
coder_measurement coder_unit_result(input_session& session, const interval_trace& trace,
                                    const loss_reference& reference, const coder_turns& turns);

// The cold runs, after the warm ones have filled `m` (no session alive).
template <class Coder>
void measure_cold_unit(cold_files& files, const run_plan& plan, coder_measurement& m);
