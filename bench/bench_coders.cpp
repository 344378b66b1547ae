/*
 * Turns a coder's index, known only at run time, into a type: with_coder_at calls a templated
 * lambda, which instantiates the measuring code for that Coder. Turns gather in a coder_turns the
 * caller owns, until coder_done allows coder_result_at to make the figures.
 */
#include "bench/bench_coders.h"

#include <stdexcept>
#include <string>

#include "CODER/all_coders.h"

const std::vector<std::string>& coder_names() {
    // Built once, on the first call, by walking the indices upwards, so a name's position is the
    // index the other functions take.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (size_t i = 0; i < CODER_COUNT; ++i) {
            with_coder_at(i, [&]<class Coder>() { n.emplace_back(Coder::name); });
        }
        return n;
    }();
    return names;
}

void coder_turn_at(size_t index, input_session& session, const run_plan& plan, const interval_trace& trace,
                   coder_turns& turns) {
    // Valid indices end at CODER_COUNT - 1, so CODER_COUNT itself throws.
    if (index >= CODER_COUNT) throw std::out_of_range("no coder at index " + std::to_string(index));
    with_coder_at(index, [&]<class Coder>() { coder_unit_turn<Coder>(session, plan, trace, turns); });
}

coder_measurement coder_result_at(size_t index, input_session& session, const interval_trace& trace,
                                  const loss_reference& reference, const coder_turns& turns) {
    if (index >= CODER_COUNT) throw std::out_of_range("no coder at index " + std::to_string(index));
    coder_measurement m;
    with_coder_at(index, [&]<class Coder>() { m = coder_unit_result<Coder>(session, trace, reference, turns); });
    return m;
}

// Both sets of runs must satisfy the plan; finishing one is not enough.
bool coder_done(const run_plan& plan, const coder_turns& turns) {
    return plan_done(plan, turns.full) && plan_done(plan, turns.alone);
}

coder_measurement measure_coder_at(size_t index, input_session& session, const run_plan& plan,
                                   const interval_trace& trace, const loss_reference& reference) {
    coder_turns turns;
    // at() throws for a bad index before any turn is taken. The lambdas share turns by reference,
    // so it must outlive this call.
    take_rounds({{0, "", coder_names().at(index), [&] { coder_turn_at(index, session, plan, trace, turns); },
                  [&] { return coder_done(plan, turns); }}},
                {});
    return coder_result_at(index, session, trace, reference, turns);
}

void measure_cold_at(size_t index, cold_files& files, const run_plan& plan, coder_measurement& m) {
    if (index >= CODER_COUNT) throw std::out_of_range("no coder at index " + std::to_string(index));
    with_coder_at(index, [&]<class Coder>() { measure_cold_unit<Coder>(files, plan, m); });
}

// The length is read once, here, so later turns should get the same session, as
// measure_model_alone does.
model_alone::model_alone(const input_session& session) { model_only_attach_trace(coder_, session.length(), trace_); }

coder_measurement measure_model_alone(input_session& session, const run_plan& plan) {
    model_alone model(session);
    take_rounds({{0, "", "model alone", [&] { model.turn(session, plan); }, [&] { return model.done(plan); }}}, {});
    return model.result(session);
}
