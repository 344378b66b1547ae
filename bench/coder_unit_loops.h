// The definition behind coder_unit.h, for the build's one unit per coder.
#pragma once

#include "bench/coder_unit.h"

// Runs the coder through the model first, then alone on the recorded intervals, then for its loss.
// The order matters: the later two steps add their figures to the m that the first creates.
template <class Coder>
coder_measurement measure_coder_unit(input_session& session, const run_plan& plan, const interval_trace& trace,
                                     const loss_reference& reference) {
    coder_measurement m = measure_coder<Coder>(session, plan);
    measure_alone<Coder>(session, plan, trace, m);
    measure_loss_split<Coder>(session, trace, reference, m);
    return m;
}

template <class Coder>
void measure_cold_unit(cold_files& files, const run_plan& plan, coder_measurement& m) {
    measure_cold<Coder>(files, plan, m);
}
