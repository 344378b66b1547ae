// o0c_v2a: the adaptive order-0 byte model and its two loops over a run.
//
// Counts: a seen byte gains 8; a new byte enters with 4 and adds 4 to the
// escape. total_freq = esc_freq + all freqs, and it is kept <= 2048 whenever
// it is handed to the coder (rescale when it has passed 2048 at the start of
// a byte). The sort is a stable insertion sort, descending: equal counts keep
// their order, so a new entry goes behind every older entry of freq >= 4.
// The table and its indexes are in model_table.h, the scans in model_scan.h.
#pragma once

#include <bit>
#include <cstdint>

#include "IOLIB/io_ramd.h"
#include "MODEL/coder_interface.h"
#include "MODEL/corrupt_input.h"
#include "MODEL/model_front_products.h"
#include "MODEL/model_front_sums.h"
#include "MODEL/model_halve.h"
#include "MODEL/model_insert.h"
#include "MODEL/model_scan.h"
#include "MODEL/model_sort_first.h"
#include "MODEL/model_table.h"
#include "MODEL/model_width.h"

// Whether a step keeps the position index up to date. Only the encoder looks
// entries up by byte; the decoder's steps leave the index alone.
enum class model_positions { kept, ignored };

// W, a template argument of the steps below, is the width of the steps they
// are made of, each of which takes its tag first: f(W{}, ...)
// (model_vector.h).

template <model_positions P>
inline void model_put(order0_model& m, uint32_t j, uint32_t symbol, uint32_t freq) {
    m.symbol[j] = static_cast<uint16_t>(symbol);
    m.freq[j] = static_cast<uint16_t>(freq);
    if constexpr (P == model_positions::kept) m.position[symbol] = static_cast<uint16_t>(j);
}

// Moves entry i forward past the entries before it whose freq is smaller.
//
// The decoder moves entries a vector at a time. The encoder moves them one
// by one, since it also moves each one's index entry; the vector walk plus a
// pass over the index measured slower there.
template <model_positions P, class W>
inline void model_sort_entry(order0_model& m, uint32_t i) {
    if constexpr (P == model_positions::ignored) {
        model_insert_entry(W{}, m, i);
        return;
    }
    const uint32_t symbol = m.symbol[i];
    const uint32_t freq = m.freq[i];
    uint32_t p = i;
    for (; p > 0 && m.freq[p - 1] < freq; --p) model_put<P>(m, p, m.symbol[p - 1], m.freq[p - 1]);
    model_put<P>(m, p, symbol, freq);  // also when it stays: a branch here would mispredict
}

// Stable insertion sort, descending by freq, up to the first entry of freq 0.
//
// The insertion sort moves an entry only past entries of a smaller freq in
// front of it. An entry that has not grown since the last sort has none: the
// entries in front of it were at least as large then and can only have grown.
// So it is enough to insert the grown entries, in table order, exactly as the
// full sort would; the others stay put and the result is the same.
//
// With the 256-bit steps the grown entries among the first 16 or 32 are not
// inserted one by one where MODEL_NETWORK_GROWN of them or more grew: those
// entries are sorted at once instead (model_sort_first.h), which leaves them
// as their insertions would, and the encoder indexes the entries sorted.
// The network costs the same however few grew. On text a sort finds 10 to 25
// of the 32 grown; where one byte dominates a sort comes with nearly every
// new byte and finds one to three (skewed data), or five to seven
// (kennedy.xls of the Canterbury corpus), which their insertions place for
// less.
constexpr uint32_t MODEL_NETWORK_GROWN = 8;

// The network's part stays written out here: as a step of its own, even
// forced inline, it reordered the instructions of most 256-bit loops.
template <model_positions P = model_positions::kept, class W = model_narrow>
inline void model_sort(order0_model& m) {
#if defined(TALVORN_MODEL_AVX2)
    if constexpr (model_wide<W>) {
        constexpr uint64_t first16 = 0xFFFF;
        constexpr uint64_t first32 = 0xFFFFFFFF;
        if (static_cast<uint32_t>(std::popcount(m.grown[0] & first32)) >= MODEL_NETWORK_GROWN) {
            uint32_t sorted = 16;
            if ((m.grown[0] & first32 & ~first16) != 0) {
                model_sort_first32(m);
                sorted = 32;
            } else {
                model_sort_first16(m);
            }
            if constexpr (P == model_positions::kept) {
                for (uint32_t k = 0; k < sorted; ++k) m.position[m.symbol[k]] = static_cast<uint16_t>(k);
            }
            m.grown[0] &= ~first32;
        }
    }
#endif
    for (uint32_t w = 0; w < MODEL_GROWN_WORDS; ++w) {
        for (uint64_t bits = m.grown[w]; bits != 0; bits &= bits - 1) {
            model_sort_entry<P, W>(m, w * 64 + static_cast<uint32_t>(std::countr_zero(bits)));
        }
        m.grown[w] = 0;
    }
}

// Halves every count; entries that fall to 0 become unseen again, each adding
// 1 to the escape before the escape itself is halved (rounded up). After the
// sort the seen entries are in descending order, so those that fall to 0 are
// the last of them and stay where they are, as the first unseen entries.
template <model_positions P = model_positions::kept, class W = model_narrow>
inline void model_rescale(order0_model& m) {
    model_sort<P, W>(m);
    model_halving h = model_halve_counts(W{}, m);  // not const: GCC 12 then reorders two 256-bit loops
    m.seen_count -= h.dropped;
    m.esc_freq += h.dropped;
    m.esc_freq -= m.esc_freq / 2;
    m.total_freq = h.kept_total + m.esc_freq;
}

// Entry j (freq 0) becomes the newest seen entry.
template <model_positions P = model_positions::kept, class W = model_narrow>
inline void model_add_symbol(order0_model& m, uint32_t j) {
    m.esc_freq += MODEL_NEW_FREQ;
    m.total_freq += MODEL_SEEN_STEP;
    const uint32_t symbol = m.symbol[j];
    model_put<P>(m, j, m.symbol[m.seen_count], 0);  // an unseen entry, as j was
    model_put<P>(m, m.seen_count, symbol, MODEL_NEW_FREQ);
    model_mark_grown(m, m.seen_count);
    m.seen_count += 1;
    model_sort<P, W>(m);
}

template <class W = model_narrow>
inline void model_count_seen(order0_model& m, uint32_t j) {
    lanes_add_at(W{}, m.freq, j, MODEL_SEEN_STEP);
    m.total_freq += MODEL_SEEN_STEP;
    model_mark_grown(m, j);
}

// The condition, marked as rarely true where Marked.
template <bool Marked>
[[gnu::always_inline]] inline bool model_rarely(bool condition) {
    if constexpr (Marked) {
        return __builtin_expect(condition, false);
    } else {
        return condition;
    }
}

// Codes one byte: one interval for a seen byte, two for a new one (the escape,
// then the byte's position among the unseen entries).
//
// For a coder that takes them (takes_cold_encode_paths) the rescale and the
// new byte are marked as the rare paths they are.
template <class W = model_narrow, order0_coder Coder>
inline void model_encode_byte(order0_model& m, Coder& coder, uint32_t b) {
    constexpr bool cold = takes_cold_encode_paths<Coder>();
    if (model_rarely<cold>(m.total_freq > MODEL_MAX_TOTAL)) model_rescale<model_positions::kept, W>(m);
    uint32_t j = model_position_of(m, b);
    uint32_t freq = m.freq[j];
    if (!model_rarely<cold>(freq == 0)) {
        coder.coder_encode(model_cum_before(W{}, m, j), freq, m.total_freq);
        model_count_seen<W>(m, j);
    } else {
        // Every seen entry lies in front of j: the escape starts at their sum.
        coder.coder_encode(m.total_freq - m.esc_freq, m.esc_freq, m.total_freq);
        coder.coder_encode(j - m.seen_count, 1, MODEL_SYMBOLS - m.seen_count);
        model_add_symbol<model_positions::kept, W>(m, j);
    }
}

// Decodes one byte; throws corrupt_input when the index of a new byte lies
// outside the unseen entries or selects the never-coded symbol 256. `front`
// holds the running sums of m's front (model_front_sums.h) and is kept so.
template <class W = model_narrow, order0_coder Coder>
inline uint32_t model_decode_byte(order0_model& m, model_front_sums& front, Coder& coder) {
    if (m.total_freq > MODEL_MAX_TOTAL) {
        model_rescale<model_positions::ignored, W>(m);
        model_front_rebuild(front, m);
    }
    if constexpr (scaled_decoder<Coder>) {
        // The search by products (model_front_products.h). Past the seen
        // entries lies the escape, or on damaged input a count that the
        // coder may check: there the coder counts as in coder_get_freq.
        const coder_scaled s = model_front_scale(front, coder, m.total_freq);
        if (s.code < (m.total_freq - m.esc_freq) * s.r) {
            model_front_passed passed;
            const uint32_t j = model_front_decode_scaled<W>(front, m, s, passed, coder);
            model_count_seen<W>(m, j);
            model_front_add(front, passed, MODEL_SEEN_STEP);
            return m.symbol[j];
        }
        coder.coder_count(m.total_freq);
    } else {
        uint32_t v = coder.coder_get_freq(m.total_freq);
        if (v < m.total_freq - m.esc_freq) {
            model_front_passed passed;
            model_hit hit = model_front_find(W{}, front, m, v, passed);
            uint32_t freq = m.freq[hit.j];
            if constexpr (spread_decoder<Coder>) {
                if (model_front_spread(front)) {
                    coder.coder_decode_update_spread(hit.hi - freq, freq, m.total_freq);
                } else {
                    coder.coder_decode_update(hit.hi - freq, freq, m.total_freq);
                }
            } else {
                coder.coder_decode_update(hit.hi - freq, freq, m.total_freq);
            }
            model_count_seen<W>(m, hit.j);
            model_front_add(front, passed, MODEL_SEEN_STEP);
            return m.symbol[hit.j];
        }
    }
    coder.coder_decode_update(m.total_freq - m.esc_freq, m.esc_freq, m.total_freq);
    uint32_t n = MODEL_SYMBOLS - m.seen_count;
    uint32_t k = coder.coder_get_freq(n);
    if (k >= n) raise_corrupt_input();
    uint32_t j = m.seen_count + k;
    uint32_t symbol = m.symbol[j];
    if (symbol == MODEL_SYMBOLS - 1) raise_corrupt_input();
    coder.coder_decode_update(k, 1, n);
    model_add_symbol<model_positions::ignored, W>(m, j);
    model_front_rebuild(front, m);
    return symbol;
}

// Codes byte b where it is a seen byte and no rescale is due, and returns
// true; otherwise returns false and leaves m and the coder as they were.
template <class W, order0_coder Coder>
inline bool model_encode_seen(order0_model& m, Coder& coder, uint32_t b) {
    if (m.total_freq > MODEL_MAX_TOTAL) return false;
    const uint32_t j = model_position_of(m, b);
    const uint32_t freq = m.freq[j];
    if (freq == 0) return false;
    coder.coder_encode(model_cum_before(W{}, m, j), freq, m.total_freq);
    model_count_seen<W>(m, j);
    return true;
}

// Codes the input's bytes from its pos while each is a seen byte and no
// rescale is due. Returns false at the end of the input, or true with the
// byte that takes a rare path in b, read (its room made) but not coded.
// encode_file runs it as a loop of its own for a coder that takes it
// (takes_seen_byte_loop).
template <class W, order0_coder Coder>
inline bool model_encode_seen_run(order0_model& m, Coder& coder, uint32_t& b) {
    while (in_stream.pos < in_stream.len) {
        out_stream_reserve(coder.output_reserve());
        b = get_byte();
        if (!model_encode_seen<W>(m, coder, b)) return true;
    }
    return false;
}

#if defined(TALVORN_MODEL_AVX2)
// The loops with the 256-bit steps (below).
template <order0_coder Coder>
[[gnu::target("avx2"), gnu::flatten]] void model_encode_run_avx2(Coder& coder);
template <order0_coder Coder>
[[gnu::target("avx2"), gnu::flatten]] void model_decode_run_avx2(Coder& coder);
template <order0_coder Coder>
[[gnu::target("avx2,bmi,bmi2,lzcnt"), gnu::flatten]] void model_decode_run_avx2_bmi(Coder& coder);
#endif

// Codes in_stream from its pos to its len into out_stream with `coder`, from
// its coder_init_encoder to its coder_flush; `coder` then holds the final
// state. With the steps every processor of the build runs (W =
// model_narrow) it first hands the run to the loop of the 256-bit steps
// where the encoder's choice of width takes them (model_width.h).
//
// The loop runs on a local copy of the coder: the byte stores of put_byte
// may alias any object the compiler cannot see to be local, so a coder
// reached through the reference would be reloaded after every byte written.
// The copy goes back when the loop ends.
//
// For a coder that takes it (takes_seen_byte_loop) the seen bytes with no
// rescale due run in a loop of their own inside the loop over every byte,
// so that the compiler gives that loop's registers by what it needs: in one
// loop with the rare paths, the sort's insertion walk above all, the byte's
// entry went to a stack slot and a compare constant was reloaded every byte.
template <order0_coder Coder, class W = model_narrow>
void encode_file(Coder& coder) {
#if defined(TALVORN_MODEL_AVX2)
    if constexpr (!model_wide<W>) {
        if (model_widths().encode == model_width::lanes16) return model_encode_run_avx2(coder);
    }
#endif
    order0_model m;
    Coder c = coder;
    c.coder_init_encoder();
    if constexpr (takes_seen_byte_loop<Coder>()) {
        for (uint32_t b; model_encode_seen_run<W>(m, c, b);) model_encode_byte<W>(m, c, b);
    } else {
        while (in_stream.pos < in_stream.len) {
            out_stream_reserve(c.output_reserve());
            model_encode_byte<W>(m, c, get_byte());
        }
    }
    out_stream_reserve(c.output_reserve());
    c.coder_flush();
    coder = c;
}

// Decodes with `coder` into out_stream until it holds out_stream.capacity
// bytes; `coder` then holds the final state. A decoder that has asked for
// more than Coder::max_overread bytes past the input has met a truncated
// payload: that is corrupt input, found after at most one output byte, well
// inside the input's zero tail. A decoder that can check the payload's end
// does so after the last byte. The width is chosen as in encode_file, by
// the decoder's choice, and with the 256-bit steps the loop built for the
// bit-manipulation instructions where the processor runs them and the coder
// takes it (takes_bmi_decode_loop).
template <order0_coder Coder, class W = model_narrow>
void decode_file(Coder& coder) {
#if defined(TALVORN_MODEL_AVX2)
    if constexpr (!model_wide<W>) {
        if (model_widths().decode == model_width::lanes16) {
            if constexpr (takes_bmi_decode_loop<Coder>()) {
                if (model_widths().decode_bmi) return model_decode_run_avx2_bmi(coder);
            }
            return model_decode_run_avx2(coder);
        }
    }
#endif
    order0_model m;
    model_front_sums front;
    Coder c = coder;
    const uint64_t read_limit = uint64_t{in_stream.len} + Coder::max_overread;
    c.coder_init_decoder();
    if (in_stream.pos > read_limit) raise_corrupt_input();
    while (out_stream.len < out_stream.capacity) {
        uint32_t symbol = model_decode_byte<W>(m, front, c);
        if (in_stream.pos > read_limit) raise_corrupt_input();
        put_byte(static_cast<uint8_t>(symbol));
    }
    if constexpr (ending_decoder<Coder>) c.coder_end_decoder();
    coder = c;
}

#if defined(TALVORN_MODEL_AVX2)
// The loops with the 256-bit steps, compiled for AVX2 and run only where
// model_widths chose them, which it does only where the processor runs
// AVX2. Everything they call is inlined into them (flatten), but the
// network sorts of model_sort_first.h, which are kept out of line:
// the loop and the steps of the model, the coder and the streams, which are
// compiled for the default target where they stand, and the 256-bit steps,
// which a function of the default target cannot inline. So no copy of a
// shared inline function is ever compiled for AVX2; the only out-of-line
// functions compiled for it take model_lanes16 or have names of their own
// (model_vector.h).
template <order0_coder Coder>
[[gnu::target("avx2"), gnu::flatten]] void model_encode_run_avx2(Coder& coder) {
    encode_file<Coder, model_lanes16>(coder);
}

template <order0_coder Coder>
[[gnu::target("avx2"), gnu::flatten]] void model_decode_run_avx2(Coder& coder) {
    decode_file<Coder, model_lanes16>(coder);
}

// The same loop for processors that also run BMI1, BMI2 and LZCNT
// (model_width.h); everything inlined into it takes those instructions.
template <order0_coder Coder>
[[gnu::target("avx2,bmi,bmi2,lzcnt"), gnu::flatten]] void model_decode_run_avx2_bmi(Coder& coder) {
    decode_file<Coder, model_lanes16>(coder);
}
#endif
