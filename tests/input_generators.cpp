/*
 * Makes test inputs by kind, each cut to exactly the length asked for. generate_input seeds one
 * mt19937 per call and shapes its numbers with standard distributions, whose results may differ
 * between standard libraries, so a seed fixes the bytes only within one library. The least likely
 * kind instead runs the model and feeds each chosen byte back into it.
 */
#include "tests/input_generators.h"

#include <random>

#include "MODEL/o0c_v2a.h"
#include "CODER/no_op_coder.h"

const char* input_kind_name(input_kind k) {
    switch (k) {
        case input_kind::text: return "text";
        case input_kind::executable: return "executable";
        case input_kind::random: return "random";
        case input_kind::runs: return "runs";
        case input_kind::all_values: return "all_values";
        case input_kind::least_likely: return "least_likely";
    }
    return "?";
}

bytes least_likely_bytes(size_t n) {
    order0_model m;
    no_op_coder coder;
    bytes out;
    out.reserve(n);
    while (out.size() < n) {
        // A rescale may reorder the table: look at it as the next byte will.
        if (m.total_freq > MODEL_MAX_TOTAL) model_rescale(m);
        uint32_t best = 0;
        // Above any probability, so the first candidate always replaces it.
        double best_p = 2.0;
        if (m.seen_count < 256) {
            uint32_t unseen = m.seen_count;
            if (m.symbol[unseen] == 256) ++unseen;
            best = m.symbol[unseen];
            best_p = double(m.esc_freq) / m.total_freq / (MODEL_SYMBOLS - m.seen_count);
        }
        for (uint32_t i = 0; i < m.seen_count; ++i) {
            double p = double(m.freq[i]) / m.total_freq;
            // Strictly less, so a tie keeps the unseen byte, or else the seen byte found first.
            if (p < best_p) {
                best_p = p;
                best = m.symbol[i];
            }
        }
        out.push_back(static_cast<uint8_t>(best));
        model_encode_byte(m, coder, best);
    }
    return out;
}

bytes generate_input(input_kind kind, size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    bytes out;
    out.reserve(n);
    switch (kind) {
        case input_kind::text: {
            // Each entry carries its own space or line end, so words are joined without a
            // separator.
            static const char* words[] = {"the ", "of ", "and ", "entropy ", "coder ", "range ",
                                          "model ", "a ", "bit ", "byte ", "carry, ", "flush.\n",
                                          "Order ", "zero ", "interval ", "count "};
            // Index 0 comes up a quarter of the time, and each later one three quarters as often
            // as the one before. The distribution has no upper bound, so the remainder folds large
            // picks back into the table: 17 becomes 1.
            std::geometric_distribution<int> pick(0.25);
            while (out.size() < n) {
                const char* w = words[pick(rng) % 16];
                for (; *w && out.size() < n; ++w) out.push_back(static_cast<uint8_t>(*w));
            }
            break;
        }
        case input_kind::executable: {
            // Zeros, small integers, a few frequent opcodes and random addresses.
            std::uniform_int_distribution<int> mix(0, 99);
            std::uniform_int_distribution<int> any(0, 255);
            static const uint8_t opcodes[] = {0x8B, 0x89, 0xE8, 0x48, 0x0F, 0xFF, 0xC3, 0x83};
            while (out.size() < n) {
                int m = mix(rng);
                if (m < 30) out.push_back(0);
                else if (m < 50) out.push_back(static_cast<uint8_t>(any(rng) & 15));
                else if (m < 70) out.push_back(opcodes[any(rng) & 7]);
                else out.push_back(static_cast<uint8_t>(any(rng)));
            }
            break;
        }
        case input_kind::random: {
            std::uniform_int_distribution<int> any(0, 255);
            while (out.size() < n) out.push_back(static_cast<uint8_t>(any(rng)));
            break;
        }
        case input_kind::runs: {
            std::uniform_int_distribution<int> any(0, 255);
            // The mean is 999, and the 1 added below makes runs average 1000 bytes and never be
            // empty.
            std::geometric_distribution<size_t> length(0.001);
            while (out.size() < n) {
                // The mask keeps four bits, leaving 16 possible values, so neighbouring runs can
                // share a value and merge.
                uint8_t v = static_cast<uint8_t>(any(rng) & 0xC3);
                for (size_t k = length(rng) + 1; k > 0 && out.size() < n; --k) out.push_back(v);
            }
            break;
        }
        // The length before each push serves as the index, so the first 256 bytes are all
        // different.
        case input_kind::all_values:
            while (out.size() < n) out.push_back(static_cast<uint8_t>(out.size() * 167 + out.size() / 256));
            break;
        case input_kind::least_likely:
            // Returns directly: neither the seed nor the buffer above plays a part.
            return least_likely_bytes(n);
    }
    return out;
}
