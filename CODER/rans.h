// rans: a byte-wise coder of asymmetric numeral systems, coding in reverse,
// block by block.
//
// Traps and invariants:
// - The model's intervals are coded on 2^16 slots (CODER/rans_slots.h); an
//   interval of slots [start, start + width) maps a state x to
//   (x / width) * 2^16 + x % width + start, and the decoder takes it back
//   from the slot x % 2^16: width * (x >> 16) + slot - start.
// - The state stays in [2^23, 2^31). Before an interval the encoder shifts
//   bytes out, lowest first, while x >= width * 2^15, so that the coded state
//   is again below 2^31; after one the decoder shifts bytes in while
//   x < 2^23. Each is at most two bytes (width >= 32, so width * 2^15 >= 2^20).
// - The decoder takes the intervals in the order the model makes them, so the
//   encoder must code them last first. It keeps a block of RANS_BLOCK
//   intervals as their slots; when the block is full (and at the flush, for
//   the rest) it codes them backwards from the state 2^23 into the far end of
//   the output's reserved room, writes the final state in front, four bytes,
//   highest first, and hands the block's bytes over in order. The decoder
//   counts intervals to find a block's end, where its state must be 2^23
//   again, and reads the next block's state there. The flush writes its
//   block even when empty, so a decoder at a block's end always has a state
//   to read and never reads past the payload.
// - The block's slots live in one process-wide buffer, as the streams do: a
//   copy of an encoder shares them, so a copy may be flushed (coding a block
//   only reads them) but only one encoder adds to them at a time.
// - There is no carry and nothing is held back; a damaged payload shows as a
//   state outside [2^23, 2^31) at a block's start or not 2^23 at its end.
#pragma once

#include <bit>
#include <cstdint>

#include "CODER/coder_traits.h"
#include "CODER/rans_slots.h"
#include "IOLIB/io_ramd.h"
#include "MODEL/coder_interface.h"
#include "MODEL/corrupt_input.h"

constexpr uint32_t RANS_BLOCK = uint32_t{1} << 16;  // intervals per block
constexpr uint32_t RANS_STATE_LOW_BITS = 23;
constexpr uint32_t RANS_STATE_LOW = uint32_t{1} << RANS_STATE_LOW_BITS;
constexpr uint32_t RANS_STATE_END = uint32_t{1} << 31;
constexpr uint32_t RANS_STATE_BYTES = 4;
constexpr uint32_t RANS_SHIFTS_PER_INTERVAL = 2;

namespace rans_block_slots {
// Interval k of the block being kept: its first slot, and its width - 1 in
// the upper half (a width is 32 .. 2^16).
inline uint32_t interval[RANS_BLOCK];
}  // namespace rans_block_slots

struct rans {
    static constexpr const char* name = "rans";
    static constexpr coder_banner banner{"IOLIB/io_ramd", "CODER/rans", "MODEL/o0c_v2a"};
    static constexpr uint32_t max_overread = 0;
    static constexpr bool hard_cases_write_ff_runs = false;
    // The flush of every block of 2^16 intervals writes a state of 32 bits
    // that started at 2^23: up to 32 - 23 = 9 bits of it are the start's
    // and the alignment's, the rest are coded information. Beside that,
    // at most 32 bits per block: 32 / 2^16 = 4.9e-4 bits per interval.
    // The slots' rounding costs less than 3.4e-7 bits per interval
    // (an error below 1 slot on intervals of 32 slots and more).
    static constexpr double growing_loss_bits = 5e-4;

    uint32_t state = RANS_STATE_LOW;
    uint32_t kept = 0;  // the encoder: intervals of the block kept so far
    uint32_t left = 0;  // the decoder: intervals left in the block

    void coder_init_encoder() { kept = 0; }

    void coder_encode(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        const rans_interval slots = rans_slots_of(cum_freq, freq, tot_freq);
        rans_block_slots::interval[kept] = slots.start | (slots.width - 1) << 16;
        if (++kept == RANS_BLOCK) {
            write_block(kept);
            kept = 0;
        }
    }

    void coder_flush() {
        write_block(kept);
        kept = 0;
    }

    // The most bytes a block of n intervals takes.
    static constexpr uint32_t block_bytes(uint32_t n) { return RANS_STATE_BYTES + RANS_SHIFTS_PER_INTERVAL * n; }

    // Codes the first n intervals kept, last first, into the end of the
    // reserved room, and appends them with the state in front.
    void write_block(uint32_t n) const {
        uint8_t* const end = out_stream_room() + block_bytes(n);
        uint8_t* p = end;
        uint32_t x = RANS_STATE_LOW;
        for (uint32_t k = n; k-- > 0;) {
            const uint32_t v = rans_block_slots::interval[k];
            const uint32_t start = v & 0xFFFF;
            const uint32_t width = (v >> 16) + 1;
            const uint32_t shift_from = width << (RANS_STATE_LOW_BITS + 8 - RANS_SLOT_BITS);
            while (x >= shift_from) {
                *--p = static_cast<uint8_t>(x);
                x >>= 8;
            }
            x = (x / width << RANS_SLOT_BITS) + x % width + start;
        }
        for (uint32_t i = 0; i < RANS_STATE_BYTES; ++i, x >>= 8) *--p = static_cast<uint8_t>(x);
        put_bytes(p, static_cast<uint32_t>(end - p));
    }

    void coder_init_decoder() {
        read_state();
    }

    void read_state() {
        state = 0;
        for (uint32_t i = 0; i < RANS_STATE_BYTES; ++i) state = state << 8 | get_byte();
        if (state < RANS_STATE_LOW || state >= RANS_STATE_END) raise_corrupt_input();
        left = RANS_BLOCK;
    }

    uint32_t coder_get_freq(uint32_t tot_freq) const { return rans_count_of(state & (RANS_SLOTS - 1), tot_freq); }

    void coder_decode_update(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        const rans_interval slots = rans_slots_of(cum_freq, freq, tot_freq);
        state = slots.width * (state >> RANS_SLOT_BITS) + (state & (RANS_SLOTS - 1)) - slots.start;
        // Bytes to take: one per whole byte of leading zeros beyond the
        // first bit (the state is at least 128 * 32 = 2^12, so at most two).
        const uint32_t n = (static_cast<uint32_t>(std::countl_zero(state)) - 1) / 8;
        state = (state << (8 * n)) | get_bytes(n);
        if (--left == 0) {
            if (state != RANS_STATE_LOW) raise_corrupt_input();
            read_state();
        }
    }

    // Two intervals more and the block's flush; if they fill the block, the
    // state of the next, one interval and its flush as well.
    uint32_t output_reserve() const { return block_bytes(kept + 2) + block_bytes(1); }
};

static_assert(program_coder<rans>);
