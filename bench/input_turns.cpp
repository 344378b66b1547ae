/*
 * Wraps each way of measuring one input as closures that take a single turn, so that a caller can
 * mix them with other inputs' turns. The constructor works out the input's fixed figures and
 * builds the closures, whose runs gather in copy_, model_ and turns_. finish() turns those runs
 * into figures, and cold_runs() then works on the same result. The closures refer to this object
 * and its session, so none may run after finish().
 */
#include "bench/input_turns.h"

#include <utility>

#include "IOLIB/io_ramd.h"
#include "bench/entropy.h"

input_turns::input_turns(std::string name, size_t number, const std::vector<size_t>& coders, const run_plan& plan,
                         bool keep_bytes)
    : name_(std::move(name)), number_(number), coders_(coders), plan_(plan), turns_(coders.size()) {
    if (keep_bytes) {
        bytes_.assign(in_stream.data, in_stream.data + in_stream.len);
        bytes_.resize(bytes_.size() + IN_STREAM_TAIL, 0);
        in_stream_view(bytes_.data(), in_stream.len);
    }
    result_.name = name_;
    result_.length = in_stream.len;
    result_.entropy_bits_per_byte = order0_entropy(in_stream.data, in_stream.len);
    result_.entropy_bytes = entropy_bytes(result_.entropy_bits_per_byte, result_.length);
    session_.emplace(name_);
    trace_ = record_intervals();
    result_.intervals = trace_.size();
    result_.ideal_bits = ideal_bits(trace_);
    reference_ = loss_reference_of(trace_);
    model_ = std::make_unique<model_alone>(*session_);

    input_session& s = *session_;
    measurements_.push_back({number_, name_, "memcpy", [this, &s] { s.copy_turn(plan_, copy_); },
                             [this] { return input_session::copy_done(plan_, copy_); }});
    measurements_.push_back({number_, name_, "model alone",
                             [this, &s] {
                                 s.use_container(0);
                                 model_->turn(s, plan_);
                             },
                             [this] { return model_->done(plan_); }});
    // k is a place in coders_, not a coder's index: with coders_ = {4, 7}, k = 1 runs coder 7 on
    // container 2 and keeps its runs in turns_[1].
    for (size_t k = 0; k < coders_.size(); ++k) {
        measurements_.push_back({number_, name_, coder_names()[coders_[k]],
                                 [this, &s, k] {
                                     s.use_container(1 + k);
                                     coder_turn_at(coders_[k], s, plan_, trace_, turns_[k]);
                                 },
                                 [this, k] { return coder_done(plan_, turns_[k]); }});
    }
}

input_result input_turns::finish() {
    input_result r = result_;
    r.copy = summarize(copy_.encode);
    session_->use_container(0);
    r.model = model_->result(*session_);
    for (size_t k = 0; k < coders_.size(); ++k) {
        session_->use_container(1 + k);
        r.coders.push_back(coder_result_at(coders_[k], *session_, trace_, reference_, turns_[k]));
    }
    // Users go before what they use: the closures refer to the model and the session, and the
    // model was built on the session.
    measurements_.clear();
    model_.reset();
    session_.reset();
    return r;
}

void input_turns::cold_runs(input_result& r, const turn_watch& watch) {
    // Other inputs may have taken in_stream since, so a kept input is put back, its length without
    // the tail.
    if (!bytes_.empty()) in_stream_view(bytes_.data(), static_cast<uint32_t>(bytes_.size() - IN_STREAM_TAIL));
    // The programs' own buffers now: the files are read into fresh ones.
    cold_files cold(name_);
    for (size_t k = 0; k < coders_.size(); ++k) {
        const std::string step = coder_names()[coders_[k]] + " cold";
        if (watch) watch({number_, name_, step, {}, {}});
        // r must come from this object's finish(), which filled r.coders in the order of coders_.
        measure_cold_at(coders_[k], cold, plan_, r.coders[k]);
    }
    bytes_.clear();
    bytes_.shrink_to_fit();
}
