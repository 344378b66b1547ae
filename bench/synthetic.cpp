#include "bench/synthetic.h"

#include <cmath>
#include <stdexcept>

namespace {

// splitmix64: a fixed, portable sequence (the standard distributions are not
// the same across libraries, so the bytes are made here from raw words).
struct seeded_words {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(unit() * n); }
};

constexpr uint64_t SEED = 20241222;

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
std::vector<uint8_t> text_like(size_t size, seeded_words& rng) {
    double weights[WORD_COUNT];
    double total = 0;
    for (uint32_t i = 0; i < WORD_COUNT; ++i) total += (weights[i] = 1.0 / (i + 1));
    std::vector<uint8_t> out;
    out.reserve(size + 16);
    size_t line_start = 0;
    bool capital = true;
    while (out.size() < size) {
        double pick = rng.unit() * total;
        uint32_t w = 0;
        while (w + 1 < WORD_COUNT && pick >= weights[w]) pick -= weights[w++];
        for (const char* c = WORDS[w]; *c; ++c) {
            char ch = *c;
            if (capital && c == WORDS[w]) ch = static_cast<char>(ch - 'a' + 'A');
            out.push_back(static_cast<uint8_t>(ch));
        }
        capital = false;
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
std::vector<uint8_t> skewed(size_t size, seeded_words& rng) {
    std::vector<uint8_t> out(size);
    for (uint8_t& b : out) {
        double v = -std::log1p(-rng.unit()) * 10.0;
        b = static_cast<uint8_t>(v < 255.0 ? v : 255.0);
    }
    return out;
}

std::vector<uint8_t> uniform(size_t size, seeded_words& rng) {
    std::vector<uint8_t> out(size);
    for (uint8_t& b : out) b = static_cast<uint8_t>(rng.next() >> 56);
    return out;
}

// Runs of one random byte value, 1 to 4096 bytes long, most of them short.
std::vector<uint8_t> long_runs(size_t size, seeded_words& rng) {
    std::vector<uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        uint8_t value = static_cast<uint8_t>(rng.next() >> 56);
        size_t run = static_cast<size_t>(std::pow(4096.0, rng.unit()));  // log-uniform, >= 1
        out.insert(out.end(), run < size - out.size() ? run : size - out.size(), value);
    }
    return out;
}

struct generator {
    const char* name;
    std::vector<uint8_t> (*make)(size_t, seeded_words&);
};

const generator GENERATORS[] = {
    {"text", text_like},
    {"skewed", skewed},
    {"random", uniform},
    {"runs", long_runs},
};

}  // namespace

std::vector<std::string> synthetic_names() {
    std::vector<std::string> names;
    for (const generator& g : GENERATORS) names.emplace_back(g.name);
    return names;
}

size_t synthetic_size(const std::string& name) {
    return name == "random" ? size_t{1} << 19 : size_t{1} << 20;
}

std::vector<uint8_t> make_synthetic(const std::string& name, size_t size) {
    for (size_t i = 0; i < sizeof GENERATORS / sizeof GENERATORS[0]; ++i) {
        if (name == GENERATORS[i].name) {
            // Each kind has its own seed, so each is the same whatever else is made.
            seeded_words rng{SEED + i};
            return GENERATORS[i].make(size, rng);
        }
    }
    throw std::invalid_argument("no built-in input named " + name);
}
