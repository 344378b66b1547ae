#include "bench/bench_coders.h"

#include <stdexcept>
#include <tuple>

#include "CODER/all_coders.h"
#include "bench/model_only_coder.h"

namespace {

constexpr size_t CODER_COUNT = std::tuple_size_v<all_coders>;

template <size_t I = 0>
void collect_names(std::vector<std::string>& names) {
    if constexpr (I < CODER_COUNT) {
        names.emplace_back(coder_name<std::tuple_element_t<I, all_coders>>());
        collect_names<I + 1>(names);
    }
}

template <size_t I = 0>
coder_measurement measure_from(size_t index, input_session& session, const run_plan& plan) {
    if constexpr (I < CODER_COUNT) {
        if (index == I) return measure_coder<std::tuple_element_t<I, all_coders>>(session, plan);
        return measure_from<I + 1>(index, session, plan);
    } else {
        throw std::out_of_range("no coder at index " + std::to_string(index));
    }
}

}  // namespace

const std::vector<std::string>& coder_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        collect_names(n);
        return n;
    }();
    return names;
}

coder_measurement measure_coder_at(size_t index, input_session& session, const run_plan& plan) {
    return measure_from(index, session, plan);
}

coder_measurement measure_model_alone(input_session& session, const run_plan& plan) {
    std::vector<uint16_t> trace;
    model_only_attach_trace<model_only>(session.length(), trace);
    coder_measurement m = measure_coder<model_only>(session, plan);
    coder_record<model_only>.trace = nullptr;
    return m;
}
