// The order of a run's turns: back to back each input's measurements one
// after another; interleaved, a first pass of each input's untimed work,
// then rounds that take one timed run of every measurement of every input,
// then the cold runs. The figures are the same either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_coders.h"
#include "bench/measure_inputs.h"
#include "bench/synthetic.h"

namespace fs = std::filesystem;

namespace {

// A directory of its own under the system's temporary one: another test
// process, of this or another clone, may be running the same test.
fs::path fresh_directory() {
    std::random_device random;
    for (;;) {
        const fs::path dir = fs::temp_directory_path() / ("talvorn_rounds_" + std::to_string(random()));
        if (fs::create_directory(dir)) return dir;
    }
}

// Two small files in a fresh directory, removed at the end.
struct two_inputs {
    fs::path dir = fresh_directory();
    std::vector<bench_input> inputs;

    two_inputs() {
        const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
            {"a", make_synthetic("text", 3000)}, {"b", make_synthetic("random", 1500)}};
        for (const auto& [name, data] : files) {
            const std::string path = (dir / name).string();
            std::ofstream f(path, std::ios::binary);
            f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
            if (!f.flush()) throw std::runtime_error("cannot write " + path);
            inputs.push_back({name, path, false});
        }
    }
    ~two_inputs() { fs::remove_all(dir); }
};

bench_options options(bool interleave) {
    bench_options o;
    o.coders = {0, 2};
    o.plan.warmup = 1;
    o.plan.iterations = 3;
    o.plan.interleave = interleave;
    return o;
}

// The steps of one input, in the order of a round: memcpy, the model, the coders.
std::vector<std::string> round_of(const std::string& input, const bench_options& o) {
    std::vector<std::string> steps = {input + " memcpy", input + " model alone"};
    for (size_t k : o.coders) steps.push_back(input + " " + coder_names()[k]);
    return steps;
}

std::vector<std::string> cold_of(const std::string& input, const bench_options& o) {
    std::vector<std::string> steps;
    for (size_t k : o.coders) steps.push_back(input + " " + coder_names()[k] + " cold");
    return steps;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& steps) {
    to.insert(to.end(), steps.begin(), steps.end());
}

// Every step the measuring shows, in order, and the figures.
std::vector<std::string> steps_of(const two_inputs& files, const bench_options& o,
                                  std::vector<input_result>& measured) {
    std::vector<std::string> seen;
    const turn_watch watch = [&](const measurement_turns& m) { seen.push_back(m.input + " " + m.step); };
    const auto warned = [](const std::string& w) { ADD_FAILURE() << w; };
    const bool skipped = measure_inputs(files.inputs, o, watch, warned, measured);
    EXPECT_FALSE(skipped);
    return seen;
}

}  // namespace

TEST(Rounds, TurnOrderOfARun) {
    const two_inputs files;
    std::vector<input_result> back_to_back, interleaved;

    const bench_options apart = options(false);
    std::vector<std::string> expected;
    for (const char* input : {"a", "b"}) {
        append(expected, {std::string(input) + " loading", std::string(input) + " intervals"});
        append(expected, round_of(input, apart));
        append(expected, cold_of(input, apart));
    }
    EXPECT_EQ(steps_of(files, apart, back_to_back), expected);

    const bench_options rounds = options(true);
    expected.clear();
    for (const char* input : {"a", "b"}) {  // the first pass: the warm-up runs
        append(expected, {std::string(input) + " loading", std::string(input) + " intervals"});
        append(expected, round_of(input, rounds));
    }
    for (uint32_t round = 0; round < rounds.plan.iterations; ++round) {
        append(expected, round_of("a", rounds));
        append(expected, round_of("b", rounds));
    }
    append(expected, cold_of("a", rounds));
    append(expected, cold_of("b", rounds));
    EXPECT_EQ(steps_of(files, rounds, interleaved), expected);

    // Without warm-up runs the first pass has no turn.
    bench_options cold_start = options(true);
    cold_start.plan.warmup = 0;
    std::vector<input_result> unwarmed;
    const std::vector<std::string> seen = steps_of(files, cold_start, unwarmed);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
              (std::vector<std::string>{"a loading", "a intervals", "b loading", "b intervals"}));

    // Every input held across the rounds gives the figures it gives alone.
    ASSERT_EQ(interleaved.size(), 2u);
    ASSERT_EQ(back_to_back.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(interleaved[i].name);
        EXPECT_EQ(interleaved[i].name, back_to_back[i].name);
        EXPECT_EQ(interleaved[i].length, back_to_back[i].length);
        EXPECT_EQ(interleaved[i].intervals, back_to_back[i].intervals);
        EXPECT_EQ(interleaved[i].ideal_bits, back_to_back[i].ideal_bits);
        EXPECT_EQ(interleaved[i].copy.runs, 3u);
        EXPECT_EQ(interleaved[i].model.encode.runs, 3u);
        ASSERT_EQ(interleaved[i].coders.size(), 2u);
        for (size_t k = 0; k < 2; ++k) {
            const coder_measurement& m = interleaved[i].coders[k];
            EXPECT_EQ(m.container_bytes, back_to_back[i].coders[k].container_bytes);
            EXPECT_EQ(m.loss.fixed_bits, back_to_back[i].coders[k].loss.fixed_bits);
            for (const span_summary* s : {&m.encode, &m.decode, &m.alone_encode, &m.alone_decode}) {
                EXPECT_EQ(s->runs, 3u);
            }
            EXPECT_EQ(m.cold_encode.runs, 3u);
            EXPECT_EQ(m.cold_decode.runs, 3u);
        }
    }
}

// An interleaved run holds its inputs together only up to ROUNDS_HELD_BYTES;
// past it each input's runs are interleaved among themselves, and the
// results say which (a sparse file takes no room on the disk).
TEST(Rounds, AcrossTheInputsOnlyWhereTheyFitTogether) {
    const two_inputs files;
    EXPECT_TRUE(rounds_across_inputs(files.inputs, options(true).plan));
    EXPECT_FALSE(rounds_across_inputs(files.inputs, options(false).plan));

    std::vector<bench_input> large = files.inputs;
    const fs::path big = files.dir / "big";
    std::ofstream(big.string(), std::ios::binary).close();
    const uint64_t room = ROUNDS_HELD_BYTES - fs::file_size(files.inputs[0].path) - fs::file_size(files.inputs[1].path);
    fs::resize_file(big, room);
    large.push_back({"big", big.string(), false});
    EXPECT_TRUE(rounds_across_inputs(large, options(true).plan));
    fs::resize_file(big, room + 1);
    EXPECT_FALSE(rounds_across_inputs(large, options(true).plan));
}
