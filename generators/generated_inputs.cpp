/*
 * Makes reproducible byte inputs of several shapes, from prose-like text to the bytes the model
 * rates least likely. generate_input starts a fresh seeded_words for each call and passes it by
 * reference to one maker, so the result depends on how many words that maker draws and in what
 * order, as well as on the seed. Two makers draw nothing: all_values is plain arithmetic, and
 * least_likely_bytes runs the model and reads its tables, so a change to the model can change its
 * output.
 */
#include "generators/generated_inputs.h"

#include <cmath>

#include "CODER/no_op_coder.h"
#include "MODEL/o0c_v2a.h"
#include "generators/seeded_words.h"

namespace {

using bytes = std::vector<uint8_t>;

const char* const WORDS[] = {
    "the",   "of",    "and",    "to",     "a",      "in",     "that",   "is",    "was",
    "he",    "for",   "it",     "with",   "as",     "his",    "on",     "be",    "at",
    "by",    "had",   "not",    "are",    "but",    "from",   "or",     "have",  "an",
    "they",  "which", "one",    "you",    "were",   "her",    "all",    "she",   "there",
    "would", "their", "we",     "him",    "been",   "has",    "when",   "who",   "will",
    "more",  "no",    "if",     "out",    "so",     "said",   "what",   "up",    "its",
    "about", "into",  "than",   "them",   "can",    "only",   "other",  "new",   "some",
    "could", "time",  "these",  "two",    "may",    "then",   "do",     "first", "any",
    "my",    "now",   "such",   "like",   "our",    "over",   "man",    "me",    "even",
    "most",  "made",  "after",  "also",   "did",    "many",   "before", "must",  "through",
    "years", "where", "much",   "your",   "way",    "well",   "down",   "should", "because",
    "each",  "just",  "those",  "people", "how",    "too",    "little", "state", "good",
    "very",  "make",  "world",  "still",  "own",    "see",    "men",    "work",  "long",
    "here",  "get",   "both",   "between", "life",  "being",  "under",  "never", "day",
    "same",  "another", "know", "while",  "last",   "might",  "great",  "old",   "year",
    "off",   "come",  "since",  "against", "go",    "came",   "right",  "used",  "take",
    "three", "river", "window", "garden", "letter", "morning", "silver", "quiet", "journey",
};
constexpr uint32_t WORD_COUNT = sizeof WORDS / sizeof WORDS[0];

// Words drawn with a weight of 1/rank, in lines of about 70 characters, with
// sentence ends, capitals and commas: the shape of English prose.
bytes text_like(size_t size, seeded_words& rng) {
    double weights[WORD_COUNT];
    double total = 0;
    // Position in WORDS is the rank: "the" weighs 1, "of" 1/2, "and" 1/3. Reordering or extending
    // the table changes the text made from a given seed.
    for (uint32_t i = 0; i < WORD_COUNT; ++i) total += (weights[i] = 1.0 / (i + 1));
    bytes out;
    // The loop may pass size by up to 8 bytes: a last word of 7 letters, a mark and a separator.
    out.reserve(size + 16);
    size_t line_start = 0;
    bool capital = true;
    while (out.size() < size) {
        // The walk takes weights off pick until the rest falls inside one: 1.2 loses 1 for "the",
        // and 0.2 is below 0.5, so "of" is chosen. Stopping at the last word keeps rounding from
        // running off the table.
        double pick = rng.unit() * total;
        uint32_t w = 0;
        while (w + 1 < WORD_COUNT && pick >= weights[w]) pick -= weights[w++];
        for (const char* c = WORDS[w]; *c; ++c) {
            char ch = *c;
            if (capital && c == WORDS[w]) ch = static_cast<char>(ch - 'a' + 'A');
            out.push_back(static_cast<uint8_t>(ch));
        }
        capital = false;
        // One draw settles the mark: 0 to 6 ends the sentence, 7 to 11 adds a comma, and the other
        // 88 add nothing.
        uint32_t mark = rng.below(100);
        if (mark < 7) {
            out.push_back('.');
            capital = true;
        } else if (mark < 12) {
            out.push_back(',');
        }
        if (out.size() - line_start > 70) {
            out.push_back('\n');
            line_start = out.size();
        } else {
            out.push_back(' ');
        }
    }
    out.resize(size);
    return out;
}

// Byte values falling off exponentially: 0 about a tenth of the time, and
// values past 60 rare.
bytes skewed(size_t size, seeded_words& rng) {
    bytes out(size);
    for (uint8_t& b : out) {
        // unit() stays below 1, so the logarithm is finite; 0.5 gives 6.93 and thus byte 6. Draws
        // very close to 1 pass 255 and are capped, since converting a double that doesn't fit the
        // byte is undefined.
        double v = -std::log1p(-rng.unit()) * 10.0;
        b = static_cast<uint8_t>(v < 255.0 ? v : 255.0);
    }
    return out;
}

bytes uniform(size_t size, seeded_words& rng) {
    bytes out(size);
    for (uint8_t& b : out) b = static_cast<uint8_t>(rng.next() >> 56);
    return out;
}

// Runs of one random byte value, 1 to 4096 bytes long, most of them short.
bytes long_runs(size_t size, seeded_words& rng) {
    bytes out;
    out.reserve(size);
    while (out.size() < size) {
        uint8_t value = static_cast<uint8_t>(rng.next() >> 56);
        // A draw of 0.5 gives 64, so about half the runs are shorter than that. The insert below
        // cuts the last run to the room left.
        size_t run = static_cast<size_t>(std::pow(4096.0, rng.unit()));  // log-uniform, >= 1
        out.insert(out.end(), run < size - out.size() ? run : size - out.size(), value);
    }
    return out;
}

// Zeros, small integers, a few frequent opcodes and random addresses.
bytes executable_like(size_t size, seeded_words& rng) {
    static const uint8_t opcodes[] = {0x8B, 0x89, 0xE8, 0x48, 0x0F, 0xFF, 0xC3, 0x83};
    bytes out(size);
    for (uint8_t& b : out) {
        const uint32_t mix = rng.below(100);
        // Drawn even when mix makes it unnecessary, so every byte uses two words and changing the
        // shares doesn't shift later draws.
        const uint8_t any = static_cast<uint8_t>(rng.next() >> 56);
        if (mix < 30) b = 0;
        else if (mix < 50) b = any & 15;
        else if (mix < 70) b = opcodes[any & 7];
        else b = any;
    }
    return out;
}

bytes all_values(size_t size) {
    bytes out(size);
    // 167 is odd, so each block of 256 holds every value once: 0, 167, 78 and so on. Adding i /
    // 256 starts the next block at 1 instead of repeating the first.
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 167 + i / 256);
    return out;
}

// Each next byte is the one the model finds least likely at that point: an
// unseen byte while the escape is the rarest choice, otherwise the seen byte
// with the smallest count. This maximises the coder's output per input byte.
bytes least_likely_bytes(size_t size) {
    order0_model m;
    no_op_coder coder;
    bytes out;
    out.reserve(size);
    while (out.size() < size) {
        // A rescale may reorder the table: look at it as the next byte will.
        if (m.total_freq > MODEL_MAX_TOTAL) model_rescale(m);
        uint32_t best = 0;
        double best_p = 2.0;
        if (m.seen_count < 256) {
            uint32_t unseen = m.seen_count;
            // Symbol 256 is no byte value and can't be written to out, so the unseen symbol after
            // it is taken.
            if (m.symbol[unseen] == 256) ++unseen;
            best = m.symbol[unseen];
            // The escape's share is split evenly among the symbols not yet seen: 2 of 100 with 200
            // left gives 0.0001 each.
            best_p = double(m.esc_freq) / m.total_freq / (MODEL_SYMBOLS - m.seen_count);
        }
        for (uint32_t i = 0; i < m.seen_count; ++i) {
            double p = double(m.freq[i]) / m.total_freq;
            if (p < best_p) {
                best_p = p;
                best = m.symbol[i];
            }
        }
        out.push_back(static_cast<uint8_t>(best));
        // Encoded for its effect on the model, so that the next choice is made against the updated
        // counts.
        model_encode_byte(m, coder, best);
    }
    return out;
}

}  // namespace

const char* input_kind_name(input_kind kind) {
    switch (kind) {
        case input_kind::text: return "text";
        case input_kind::skewed: return "skewed";
        case input_kind::random: return "random";
        case input_kind::runs: return "runs";
        case input_kind::executable: return "executable";
        case input_kind::all_values: return "all_values";
        case input_kind::least_likely: return "least_likely";
    }
    return "?";
}

bytes generate_input(input_kind kind, size_t size, uint64_t seed) {
    seeded_words rng{seed};
    switch (kind) {
        case input_kind::text: return text_like(size, rng);
        case input_kind::skewed: return skewed(size, rng);
        case input_kind::random: return uniform(size, rng);
        case input_kind::runs: return long_runs(size, rng);
        case input_kind::executable: return executable_like(size, rng);
        case input_kind::all_values: return all_values(size);
        case input_kind::least_likely: return least_likely_bytes(size);
    }
    return {};
}
