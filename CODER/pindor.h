// pindor: bitwise arithmetic coder over 31-bit inclusive bounds.
//
// Traps and invariants:
// - low and high are both inclusive and stay below 2^31. After every
//   operation either low < QUARTER <= HALF <= high, or
//   low < HALF <= THREE_QUARTERS <= high, so high - low + 1 > QUARTER and any
//   total up to QUARTER gives every count at least one value.
// - Narrowing computes high first, then low, both from the old low, with
//   64-bit products (range may be 0x80000000).
// - When the interval straddles the middle too closely, a pending bit is
//   counted; it goes out inverted behind the next settled bit.
// - Bits are packed least significant bit first: the first bit coded is bit 0
//   of the first byte.
// - The flush settles one more bit plus the pending ones and always writes the
//   last byte, even when that byte is empty (then 0x00).
// - The decoder starts by reading 31 bits (four bytes, the top bit of the
//   fourth kept back) and may ask for up to 4 bytes past a complete payload;
//   their values never change the result.
// - The decoder reads its bits by a loop, or where no byte dominates all
//   at once (take_bits_at_once: at most 13 bits, so at most two bytes); both
//   read the same bytes and leave the same state.
// - The decoder takes one bit per doubling step, as the encoder writes one,
//   so after the last interval its bit count tells where the encoder's
//   payload ended (3 or 4 bytes before the next unread one) and which bits
//   of its last byte the flush wrote: the point it chose and zeros
//   (coder_end_decoder). An input that ends earlier, or other bits there,
//   is corrupt. That is certain while the decoder takes the encoder's
//   intervals; damage that changes them changes the count with them, and a
//   cut then passes only where the new count and bits happen to fit.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "IOLIB/io_ramd.h"
#include "CODER/total_divisor.h"
#include "CODER/coder_traits.h"
#include "MODEL/coder_interface.h"
#include "MODEL/corrupt_input.h"

namespace pindor_bits {

// The bits of each byte of x in reverse order, the bytes where they are.
constexpr uint32_t each_byte_reversed(uint32_t x) {
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    return ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
}

// The n low bits of x in reverse order (n <= 32): bits go out least
// significant first, while the interval settles them most significant
// first.
constexpr uint32_t reversed(uint32_t x, uint32_t n) {
    x = each_byte_reversed(x);
    x = (x >> 24) | ((x >> 8) & 0x0000FF00u) | ((x << 8) & 0x00FF0000u) | (x << 24);
    return n == 0 ? 0 : x >> (32 - n);
}

// Each byte value with its bits in reverse order.
inline constexpr std::array<uint8_t, 256> BYTE_REVERSED = [] {
    std::array<uint8_t, 256> table{};
    for (uint32_t b = 0; b < 256; ++b) table[b] = static_cast<uint8_t>(reversed(b, 8));
    return table;
}();

}  // namespace pindor_bits

struct pindor {
    static constexpr const char* name = "pindor";
    static constexpr coder_banner banner{"IOLIB/io_ramd", "CODER/pindor", "MODEL/o0c_v2a"};
    static constexpr coder_family family = coder_family::bitwise_pending_bits;
    static constexpr uint32_t TOP = 0x7FFFFFFF;             // 2^31 - 1, initial high
    static constexpr uint32_t THREE_QUARTERS = 0x60000000;
    static constexpr uint32_t HALF = 0x40000000;
    static constexpr uint32_t QUARTER = 0x20000000;
    static constexpr uint32_t CODE_BITS = 31;
    static constexpr uint32_t max_overread = 4;
    static constexpr bool bmi_decode_loop = true;  // MODEL/coder_interface.h
    static constexpr bool seen_byte_loop = true;  // MODEL/coder_interface.h
    // Where the doubling steps are decided: a bound on either side of HALF
    // settles a bit, both between the quarters make a pending one.
    static constexpr std::array<uint32_t, 3> renorm_points{QUARTER, HALF, THREE_QUARTERS};

    uint32_t low = 0;
    uint32_t high = TOP;
    uint32_t code = 0;          // decoder: the 31 payload bits in view
    uint32_t pending_bits = 0;  // encoder: bits owed, opposite of the next one
    uint64_t out_bits = 0;      // encoder: the low out_count bits wait to go out, the first one highest
    uint32_t out_count = 0;     // encoder: below 32 between operations
    uint64_t in_bits = 0;       // decoder: the low in_count bits are unused input, the next one highest
    uint32_t in_count = 0;      // decoder: below 8 between operations

    static constexpr uint32_t BELOW_HALF = HALF - 1;  // bits 29..0

    // The bounds by the range's shares where the counts come last
    // (CountsLast, CODER/total_divisor.h): where the decoder's counts come
    // from the search of the running sums. The encoder keeps the counts
    // first: its encode of random bytes measured 0.95x by the shares.
    template <bool CountsLast = false>
    void narrow(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        uint32_t range = high - low + 1;  // at most 2^31: high < 2^31
        const range_bounds<CountsLast> bound(tot_freq, range);
        high = low + bound.of(cum_freq + freq) - 1;
        low = low + bound.of(cum_freq);
    }

    // 32 bits, the first one highest, as four bytes: the first bit is bit 0
    // of the first byte.
    static void put_word(uint32_t word, uint32_t byte_count = 4) {
        uint32_t lsb_first = pindor_bits::reversed(word, 32);
        for (uint32_t i = 0; i < byte_count; ++i, lsb_first >>= 8) put_byte(static_cast<uint8_t>(lsb_first));
    }

    // Appends the n low bits of `bits` (n <= 32, nothing above), the first
    // one highest; every 32 bits go out as one word. Settled bits come most
    // significant first, so they need no reversal here.
    void put_bits(uint32_t bits, uint32_t n) {
        out_bits = (out_bits << n) | bits;
        out_count += n;
        if (out_count >= 32) {
            out_count -= 32;
            put_word(static_cast<uint32_t>(out_bits >> out_count));
        }
    }

    // The owed bits, all the opposite of `bit`.
    void put_pending(uint32_t bit) {
        uint32_t run = bit != 0 ? 0u : 0xFFFFFFFFu;
        for (; pending_bits >= 32; pending_bits -= 32) put_bits(run, 32);
        put_bits(run & ((1u << pending_bits) - 1), pending_bits);
        pending_bits = 0;
    }

    // The next n input bits (n <= 31), the first one most significant; reads
    // a byte only when a bit of it is needed. Each byte is reversed as it
    // comes in, so that the bits wait highest first.
    uint32_t take_bits(uint32_t n) {
        for (; in_count < n; in_count += 8) in_bits = (in_bits << 8) | pindor_bits::BYTE_REVERSED[get_byte()];
        in_count -= n;
        return static_cast<uint32_t>(in_bits >> in_count) & ((1u << n) - 1);
    }

    // As take_bits for n <= 13, without a branch: the bytes it reads (at
    // most two, in_count being below 8) worked out from n in one step.
    // Their bits are reversed before n is known, from the bytes in view.
    uint32_t take_bits_at_once(uint32_t n) {
        const uint32_t bytes = (n + 7 - in_count) / 8;
        const uint32_t next = pindor_bits::each_byte_reversed(peek_bytes());
        skip_bytes(bytes);
        in_bits = (in_bits << (8 * bytes)) | ((uint64_t{next} << (8 * bytes)) >> 32);
        in_count = in_count + 8 * bytes - n;
        return static_cast<uint32_t>(in_bits >> in_count) & ((1u << n) - 1);
    }

    // Bits 30 .. 31-n, where low and high agree: settled, whatever follows.
    uint32_t settled_bits() const { return static_cast<uint32_t>(std::countl_zero(((low ^ high) << 1) | 1u)); }

    // After the n settled bits: the steps of a pending bit, one for each bit
    // from 29 - n down for which low has 1 and high 0 (low in the second
    // quarter, high in the third). It is read before the settled bits are
    // shifted out, to keep it off their chain: the bits those shifts bring
    // in (0 for low, 1 for high) end the count as the shifted values would.
    uint32_t straddle_steps(uint32_t n) const {
        return static_cast<uint32_t>(std::countl_one((low & ~high) << (n + 2)));
    }

    // Both doublings at once: s = n + k steps, the first n settled, the next
    // k pending. The narrowed interval is at least 2^18 wide (a range above
    // QUARTER, a share of at least 1/2048), so s <= 13.
    void shift_out(uint32_t s) {
        low = (low << s) & BELOW_HALF;
        high = ((high << s) & BELOW_HALF) | HALF | ((1u << s) - 1);
    }

    void coder_init_encoder() {
        low = 0;
        high = TOP;
        pending_bits = 0;
        out_bits = 0;
        out_count = 0;
    }

    // The doubling steps all at once: first the n settled bits (the first
    // one followed by the owed bits), then k pending steps, each of which
    // drops bit 29.
    void coder_encode(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        narrow(cum_freq, freq, tot_freq);
        uint32_t n = settled_bits();
        uint32_t k = straddle_steps(n);
        if (n != 0) {
            uint32_t out = low >> (CODE_BITS - n);
            if (pending_bits != 0) {
                uint32_t first = out >> (n - 1);
                put_bits(first, 1);
                put_pending(first);
                put_bits(out & ((1u << (n - 1)) - 1), n - 1);
            } else {
                put_bits(out, n);
            }
        }
        pending_bits += k;
        shift_out(n + k);
    }

    void coder_flush() {
        uint32_t bit = low < QUARTER ? 0 : 1;
        ++pending_bits;
        put_bits(bit, 1);
        put_pending(bit);
        // The whole bytes left, then the last one, even when it holds no bit.
        put_word(static_cast<uint32_t>(out_bits << (32 - out_count)), out_count / 8 + 1);
    }

    void coder_init_decoder() {
        low = 0;
        high = TOP;
        in_bits = 0;
        in_count = 0;
        code = take_bits(CODE_BITS);
    }

    uint32_t coder_get_freq(uint32_t tot_freq) const {
        uint64_t range = uint64_t{high} - low + 1;
        return static_cast<uint32_t>((uint64_t{code - low + 1} * tot_freq - 1) / range);
    }

    // The encoder's steps at once: code shares the n settled bits with low
    // and high, and loses bit 29 with every pending step, as they do. Spread:
    // where no byte dominates (MODEL/coder_interface.h), the counts come
    // from the search of the sums and the bits an interval takes vary
    // beyond what take_bits' exit predicts; elsewhere the counts come early
    // and that exit is predicted.
    template <bool Spread>
    void decode_update(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        narrow<Spread>(cum_freq, freq, tot_freq);
        uint32_t n = settled_bits();
        uint32_t k = straddle_steps(n);
        // code takes the next n + k input bits. After the first n it keeps
        // bit 30 (the n-th shift's) while the k pending steps drop bit 29.
        uint32_t in = Spread ? take_bits_at_once(n + k) : take_bits(n + k);
        code = (((code << n) | (in >> k)) & HALF) | (((code << (n + k)) | in) & BELOW_HALF);
        shift_out(n + k);
    }

    void coder_decode_update(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        decode_update<false>(cum_freq, freq, tot_freq);
    }
    void coder_decode_update_spread(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        decode_update<true>(cum_freq, freq, tot_freq);
    }

    // After the last interval: S bits taken beyond the first 31 from
    // R = (31 + S + in_count) / 8 bytes read. The encoder wrote S + 2 bits
    // and the byte they end in, (S + 2) / 8 + 1 = R - 3 - (in_count >= 4)
    // bytes, so an input that ends before that was cut; bytes past that end
    // are never read and may be anything. The flush's two bits are the
    // point it chose in the final interval, Q (01) or HALF (10) in the
    // frame of low and high, and the 8 - (S + 2) % 8 = 1 .. 8 bits after them
    // in the last byte are zeros: code's bits 30 .. 29 - pad must read so.
    void coder_end_decoder() const {
        const uint32_t past_end = 3 + uint32_t{in_count >= 4};
        if (in_stream.pos - past_end > in_stream.len) raise_corrupt_input();
        const uint32_t pad = ((in_count + 4) & 7) + 1;
        const uint32_t flush_point = low < QUARTER ? 1 : 2;
        if ((code >> (CODE_BITS - 2 - pad)) != flush_point << pad) raise_corrupt_input();
    }

    // An interval of p = freq/tot_freq doubles the width at most
    // 2 + log2(1/p) times, so one input byte (escape of at least 1/2048, then
    // an index of 1/257) settles at most 23 bits; the flush adds the pending
    // bits, two more and the partial byte; the bits still held go out with
    // them.
    uint32_t output_reserve() const { return (out_count + pending_bits + 23 + 2) / 8 + 2; }

    // What the tests may see (CODER/coder_traits.h).
    coder_window narrowed(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) const {
        pindor trial = *this;
        trial.narrow(cum_freq, freq, tot_freq);
        return {trial.low, trial.high - trial.low + 1};
    }
};

static_assert(program_coder<pindor>);
