// The byte stage shared by clrf and clrf_m: a 64-bit low whose upper half, the
// pending word, holds the next four output bytes, and a 32-bit range that is
// renormalised below 2^24 by one, two or three bytes per pass.
//
// Traps and invariants:
// - A carry out of the lower half simply raises the pending word. So that it
//   can never overflow, the encoder clamps range to 0xFF (not 0x100: bits 0..7
//   of low are 0 after a shift, so low + 0xFF stays below the next 2^32
//   boundary) whenever the pending word is all ones after a shift. The pass
//   after a clamp writes 0xFF three times and leaves range = 0xFF000000.
// - One renormalisation writes at most 7 bytes; the flush writes the eight
//   bytes of low unchanged; the first four payload bytes are always 0.
// - The decoder reads exactly what the encoder wrote, eight bytes ahead of it
//   at every point, and never past a complete payload.
// - Where to clamp: the four bytes of the payload that stood in the encoder's
//   pending word are all 0xFF at the encoder's clamp, but also where the
//   pending word was 0xFFFFFFFE at its test and a later carry raised it. The
//   decoder tells the two apart with a copy of the lower half of the encoder's
//   low (`low`, kept by the coder's interval rule): code is the coded value
//   minus that copy, so a carry reached those four bytes exactly when
//   low + code wraps past 2^32. It clamps when the bytes are all 0xFF and the
//   sum does not wrap, which is where the encoder did.
#pragma once

#include <bit>
#include <cstdint>

#include "IOLIB/io_ramd.h"

namespace clrf_stage {

constexpr uint32_t RANGE_INIT = 0xFFFFFFFF;
constexpr uint32_t RENORM_BELOW = 0x01000000;  // renormalise while range < 2^24
constexpr uint32_t TWO_BYTES_BELOW = 0x00010000;
constexpr uint32_t THREE_BYTES_BELOW = 0x00000100;
constexpr uint32_t CLAMPED_RANGE = 0x000000FF;
constexpr uint32_t ALL_ONES_WORD = 0xFFFFFFFF;
constexpr uint32_t FF_HISTORY_MASK = 0xF0;  // the four bytes of the pending word
constexpr uint32_t FLUSH_BYTES = 8;
constexpr uint32_t MAX_RENORM_BYTES = 7;

struct encoder {
    uint64_t low = 0;
    uint32_t range = RANGE_INIT;

    void init() {
        low = 0;
        range = RANGE_INIT;
    }

    void renormalise() {
        for (;;) {
            put_byte(static_cast<uint8_t>(low >> 56));
            uint32_t shift = 8;
            if (range < TWO_BYTES_BELOW) {
                put_byte(static_cast<uint8_t>(low >> 48));
                shift = 16;
                if (range < THREE_BYTES_BELOW) {
                    put_byte(static_cast<uint8_t>(low >> 40));
                    shift = 24;
                }
            }
            low <<= shift;
            range <<= shift;
            if (static_cast<uint32_t>(low >> 32) != ALL_ONES_WORD) return;
            range = CLAMPED_RANGE;
        }
    }

    void flush() {
        for (int shift = 56; shift >= 0; shift -= 8) put_byte(static_cast<uint8_t>(low >> shift));
    }
};

// The clamp decision of the decoder, from the four bytes that stood in the
// encoder's pending word (bits 4..7 of ff_history) and the lower half of the
// encoder's low. This rule decides where the encoder did.
struct clamp_where_encoder_did {
    static bool clamp(uint32_t ff_history, uint32_t low, uint32_t code) {
        return (ff_history & FF_HISTORY_MASK) == FF_HISTORY_MASK && low + code >= low;
    }
};

// Decides from the four bytes alone, so it also clamps where a carry raised a
// pending word 0xFFFFFFFE after the encoder's test, and decodes wrongly from
// there on. Kept to test and measure the rule above against it.
struct clamp_on_four_ff_bytes {
    static bool clamp(uint32_t ff_history, uint32_t /*low*/, uint32_t /*code*/) {
        return (ff_history & FF_HISTORY_MASK) == FF_HISTORY_MASK;
    }
};

template <class ClampRule>
struct basic_decoder {
    uint32_t code = 0;        // coded value minus the encoder's low
    uint32_t low = 0;         // lower half of the encoder's low at this point
    uint32_t range = RANGE_INIT;
    uint32_t ff_history = 0;  // bit i: the (i+1)-th newest byte read was 0xFF

    void read_byte() {
        uint32_t b = get_byte();
        code = (code << 8) | b;
        ff_history = (ff_history << 1) | (b == 0xFF ? 1u : 0u);
    }

    void init() {
        range = RANGE_INIT;
        ff_history = 0;
        low = 0;
        for (uint32_t i = 0; i < FLUSH_BYTES; ++i) read_byte();
    }

    bool encoder_clamped() const { return ClampRule::clamp(ff_history, low, code); }

    void renormalise() {
        for (;;) {
            read_byte();
            uint32_t shift = 8;
            if (range < TWO_BYTES_BELOW) {
                read_byte();
                shift = 16;
                if (range < THREE_BYTES_BELOW) {
                    read_byte();
                    shift = 24;
                }
            }
            range <<= shift;
            low <<= shift;
            if (!encoder_clamped()) return;
            range = CLAMPED_RANGE;
        }
    }

    // The same after any interval of at least 2^12 values (range >= 2^12,
    // renormalised or not), the bytes of the pass worked out from the range
    // without a branch: one per whole byte of its leading zeros, at most
    // two, and their 0xFF marks from the bytes themselves. A clamp after
    // the pass goes on as renormalise does.
    void renormalise_spread() {
        const uint32_t n = static_cast<uint32_t>(std::countl_zero(range)) / 8;
        const uint32_t bytes = get_bytes(n);  // the first of them highest; 0 for none
        code = (code << (8 * n)) | bytes;
        const uint32_t first_ff = (bytes >> 8) == 0xFF;  // of two bytes: one byte leaves 0 there
        const uint32_t last_ff = (bytes & 0xFF) == 0xFF;
        ff_history = (ff_history << n) | first_ff << 1 | last_ff;
        range <<= 8 * n;
        low <<= 8 * n;
        if (encoder_clamped() && n != 0) [[unlikely]] {
            range = CLAMPED_RANGE;
            renormalise();
        }
    }
};

using decoder = basic_decoder<clamp_where_encoder_did>;

// Bytes that the encoder can write for one input byte (two renormalisations)
// and the flush.
constexpr uint32_t OUTPUT_RESERVE = 2 * MAX_RENORM_BYTES + FLUSH_BYTES;

}  // namespace clrf_stage
