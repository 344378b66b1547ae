// The definition behind coder_unit.h, for the build's one unit per coder.
#pragma once

#include "bench/coder_memory.h"
#include "bench/coder_unit.h"

template <class Coder>
void coder_unit_turn(input_session& session, const run_plan& plan, const interval_trace& trace, coder_turns& turns) {
    // The coder is value-initialized anew for this turn, so no state of the object passes from one
    // turn's model runs to the next; the alone runs are not handed it.
    Coder coder{};
    coder_turn<Coder>(session, plan, turns.full, coder);
    alone_turn<Coder>(session, plan, trace, turns.alone);
}

template <class Coder>
coder_measurement coder_unit_result(input_session& session, const interval_trace& trace,
                                    const loss_reference& reference, const coder_turns& turns) {
    // This creates the record, so it comes first: the lines below fill further fields of the same
    // m.
    coder_measurement m = coder_result(session, turns.full, Coder{});
    m.alone_encode = summarize(turns.alone.encode);
    m.alone_decode = summarize(turns.alone.decode);
    m.memory.state_bytes = coder_state_bytes<Coder>();
    measure_loss_split<Coder>(session, trace, reference, m);
    return m;
}

template <class Coder>
void measure_cold_unit(cold_files& files, const run_plan& plan, coder_measurement& m) {
    // The cold encode runs are checked against m.container_bytes, which is why the warm figures
    // must be in m before this call.
    measure_cold<Coder>(files, plan, m);
}
