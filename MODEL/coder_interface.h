// The interface between the order-0 model and a coder, written down as a
// concept so that a coder that drifts from it fails to compile.
//
// A coder is a plain record type with these member operations; the model's
// loops take a coder, work on a local copy of it and call them directly, so
// they inline (no virtual calls, no function tables).
//
//   coder_init_encoder()                   reset the encoder
//   coder_encode(cum_freq, freq, tot_freq) narrow to [cum, cum+freq) of tot
//   coder_flush()                          write the final bytes
//   coder_init_decoder()                   reset, read the first bytes
//   coder_get_freq(tot_freq) -> count      a count of the coded value
//   coder_decode_update(cum, freq, tot)    remove that interval
//
// Guarantees from the model: freq >= 1, cum + freq <= tot, tot <= 2048 for the
// table and 2..257 for the index of a new byte (CODER_MAX_TABLE_TOTAL and
// CODER_MAX_INDEX_TOTAL below); every coder_get_freq(T) is followed by
// exactly one coder_decode_update(.., T), nothing in between.
//
// A divide-first decoder (r = range / tot, then counts times r) may also
// offer the search by products (scaled_decoder below): floor(code / r) >= S
// exactly when code >= S * r, and with S <= tot and tot * r <= range < 2^32
// every such product fits in 32 bits. So the model can find the interval by
// comparing code with r times its running sums, with no division of code,
// and hand the coder the two products it made as the new bounds:
//
//   coder_scale(tot_freq) -> coder_scaled  the first half of coder_get_freq:
//                                          r, kept for what follows, and the
//                                          value the products are compared with
//   coder_count(tot_freq) -> count         the second half, with the coder's
//                                          own checks: coder_get_freq(T) is
//                                          coder_scale(T), then coder_count(T)
//   coder_decode_bounds(lo, hi)            after coder_scale, in place of
//                                          coder_decode_update: lo = cum * r,
//                                          hi = (cum + freq) * r
//
// After coder_scale(T) comes either coder_decode_bounds, or coder_count(T)
// and then coder_decode_update(.., T), as after coder_get_freq(T).
//
// A decoder that can tell whether the payload ended as its encoder ended it
// (ending_decoder below) offers
//
//   coder_end_decoder()                    after the last interval decoded;
//                                          throws corrupt_input where the
//                                          coder's state says the payload
//                                          was damaged
//
// Two facts for the driver's bounds, outside the interface proper:
//   max_overread     bytes a decoder may ask for past the end of a complete
//                    payload written by its encoder;
//   output_reserve() the most bytes that the next input byte (up to two
//                    intervals) and a flush could write from the current
//                    encoder state, bytes held back included.
#pragma once

#include <concepts>
#include <cstdint>

#include "MODEL/model_table.h"

// The largest totals a coder is handed: that of the table, and that of a new
// byte's index among the unseen entries (257 - seen_count with nothing seen).
// Coders size their tables by these (CODER/total_divisor.h), the bench its
// interval traces.
constexpr uint32_t CODER_MAX_TABLE_TOTAL = 2048;
constexpr uint32_t CODER_MAX_INDEX_TOTAL = 257;
constexpr uint32_t CODER_MAX_TOTAL =
    CODER_MAX_TABLE_TOTAL > CODER_MAX_INDEX_TOTAL ? CODER_MAX_TABLE_TOTAL : CODER_MAX_INDEX_TOTAL;
static_assert(MODEL_MAX_TOTAL == CODER_MAX_TABLE_TOTAL, "the model rescales past the largest table total");
static_assert(MODEL_SYMBOLS == CODER_MAX_INDEX_TOTAL, "a new byte's index ranges over every unseen entry");

template <class C>
concept order0_coder = std::copyable<C> && requires(C& c, uint32_t v) {
    c.coder_init_encoder();
    c.coder_encode(v, v, v);
    c.coder_flush();
    c.coder_init_decoder();
    { c.coder_get_freq(v) } -> std::same_as<uint32_t>;
    c.coder_decode_update(v, v, v);
    { c.output_reserve() } -> std::same_as<uint32_t>;
    { C::max_overread } -> std::convertible_to<uint32_t>;
};

struct coder_scaled {
    uint32_t r;     // range / tot_freq
    uint32_t code;  // the value whose interval is sought, in units of 1 / r
};

template <class C>
concept scaled_decoder = order0_coder<C> && requires(C& c, uint32_t v) {
    { c.coder_scale(v) } -> std::same_as<coder_scaled>;
    { c.coder_count(v) } -> std::same_as<uint32_t>;
    c.coder_decode_bounds(v, v);
};

// A decoder may also offer a second form of coder_decode_update, exact as
// the first, for data where no byte dominates (spread_decoder):
//
//   coder_decode_update_spread(cum, freq, tot)   the same state after it,
//                                                the same bytes read
//
// The model calls it where its search takes the running sums
// (MODEL/model_front_sums.h): there the interval found, and with it whether
// and by how much the range renormalises, changes from byte to byte beyond
// what a branch predicts, so a renormalisation worked out from the range in
// one step beats a loop whose exit mispredicts. Where one byte dominates, the
// loop's exit is predicted and keeps its shifts off the chain; there the
// model calls coder_decode_update.
template <class C>
concept spread_decoder = order0_coder<C> && requires(C& c, uint32_t v) { c.coder_decode_update_spread(v, v, v); };

// The same for a decoder that takes the search by products: a second form of
// coder_decode_bounds, exact as the first, called where the search takes the
// running sums, and optionally one of coder_scale (spread_scale_decoder).
// Either form of the scale follows either form of the bounds (the model's
// choice may change between them).
template <class C>
concept spread_scaled_decoder = scaled_decoder<C> && requires(C& c, uint32_t v) { c.coder_decode_bounds_spread(v, v); };
template <class C>
concept spread_scale_decoder = spread_scaled_decoder<C> && requires(C& c, uint32_t v) {
    { c.coder_scale_spread(v) } -> std::same_as<coder_scaled>;
};

template <class C>
concept ending_decoder = order0_coder<C> && requires(const C& c) { c.coder_end_decoder(); };

// A decoder that measured faster in the 256-bit decode loop built for the
// bit-manipulation instructions (MODEL/model_width.h) declares
//   static constexpr bool bmi_decode_loop = true;
// the others take the plain 256-bit loop on every processor. A 32-bit build
// takes the plain loop for every coder: the loop was measured with the
// 64-bit build's sixteen registers only, and a second 256-bit decode loop
// would take the 32-bit Windows programs past the size they keep.
// Each reader below is false for a coder that does not declare its
// constant: the nested requirement then fails.
template <class C>
constexpr bool takes_bmi_decode_loop() {
    return sizeof(void*) == 8 && requires { requires C::bmi_decode_loop; };
}

// An encoder that measured faster with the model's rare encode paths (the
// rescale, a new byte) marked as rare declares
//   static constexpr bool cold_encode_paths = true;
// the mark changes no result, only where the compiler puts those paths and
// which values it keeps in registers across the loop. The others keep the
// loop as the compiler lays it out unmarked: for some of them (vorkade on
// runs, clrf_m on skewed data) the mark measured slower.
template <class C>
constexpr bool takes_cold_encode_paths() {
    return requires { requires C::cold_encode_paths; };
}

// An encoder that measured faster with the seen bytes coded in a loop of
// their own (the model's encode_file), which hands each byte that takes a
// rare path (a rescale due, a new byte) to the whole step and goes on,
// declares
//   static constexpr bool seen_byte_loop = true;
// the loop codes every byte as the one loop does; only the compiler's
// registers for the loop of seen bytes no longer answer to the rare paths'
// (the sort's insertion walk above all). The others keep the one loop:
// vorkade's encode of random bytes measured 4 % slower in the two loops.
// The bench's model alone (bench/model_only_coder.h) takes it.
template <class C>
constexpr bool takes_seen_byte_loop() {
    return requires { requires C::seen_byte_loop; };
}

// A decoder that measured faster with the sums' +8 lanes made only where the
// search by products found its entry among the running sums (the packs of
// the compare's lanes left out where it falls through, as it mostly does on
// flat data) declares
//   static constexpr bool front_lanes_when_found = true;
// the sums and every result are the same either way. The others keep the
// packs beside the compare: trevanok's decode of random bytes measured 0.96
// to 0.97 times as fast with them left out there.
template <class C>
constexpr bool takes_front_lanes_when_found() {
    return requires { requires C::front_lanes_when_found; };
}

// The three module names a program prints in its "Includes:" line.
struct coder_banner {
    const char* io;
    const char* coder;
    const char* model;
};

// A coder that a program is built over declares, beside its code, the name
// of its program (talvorn_<name>, and the name the tools use) and its banner.
template <class C>
concept program_coder = order0_coder<C> && requires {
    { C::name } -> std::convertible_to<const char*>;
    { C::banner } -> std::convertible_to<coder_banner>;
};
