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
// table and 2..257 for the index of a new byte; every coder_get_freq(T) is
// followed by exactly one coder_decode_update(.., T), nothing in between.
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
