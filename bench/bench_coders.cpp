/*
 * Turns a run-time coder index into calls of the coder's own template code. The list of names and
 * both index functions go through with_coder_at over the same CODER_COUNT positions, so a name's
 * place in the list is the index that selects its coder.
 */
#include "bench/bench_coders.h"

#include <stdexcept>
#include <string>

#include "CODER/all_coders.h"
#include "bench/coder_unit.h"
#include "bench/model_only_coder.h"

const std::vector<std::string>& coder_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (size_t i = 0; i < CODER_COUNT; ++i) {
            with_coder_at(i, [&]<class Coder>() { n.emplace_back(Coder::name); });
        }
        return n;
    }();
    return names;
}

coder_measurement measure_coder_at(size_t index, input_session& session, const run_plan& plan,
                                   const interval_trace& trace, const loss_reference& reference) {
    // An index equal to CODER_COUNT is already out of range; the throw comes before any measuring
    // starts.
    if (index >= CODER_COUNT) throw std::out_of_range("no coder at index " + std::to_string(index));
    coder_measurement m;
    with_coder_at(index, [&]<class Coder>() { m = measure_coder_unit<Coder>(session, plan, trace, reference); });
    return m;
}

void measure_cold_at(size_t index, cold_files& files, const run_plan& plan, coder_measurement& m) {
    if (index >= CODER_COUNT) throw std::out_of_range("no coder at index " + std::to_string(index));
    with_coder_at(index, [&]<class Coder>() { measure_cold_unit<Coder>(files, plan, m); });
}

coder_measurement measure_model_alone(input_session& session, const run_plan& plan) {
    std::vector<uint32_t> trace;
    model_only coder;
    // The coder is set up here for the session's length, which is why measure_coder receives a
    // ready object.
    model_only_attach_trace(coder, session.length(), trace);
    return measure_coder(session, plan, coder);
}
