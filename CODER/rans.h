// rans: a byte-wise coder of asymmetric numeral systems, coding in reverse,
// block by block, with two states taking turns.
//
// Traps and invariants:
// - The model's intervals are coded on 2^16 slots (CODER/rans_slots.h); an
//   interval of slots [start, start + width) maps a state x to
//   (x / width) * 2^16 + x % width + start, and the decoder takes it back
//   from the slot x % 2^16: width * (x >> 16) + slot - start.
// - Interval k of a block is coded on state k % 2. The two states are two
//   chains of dependent steps where one state would make one chain twice as
//   long: the encoder's division and the decoder's product of one interval
//   need not wait for those of the interval before. The bytes of both go to
//   one stream, in the order of the intervals they belong to.
// - A state stays in [2^23, 2^31). Before an interval the encoder shifts
//   bytes out of its state, lowest first, while x >= width * 2^15, so that
//   the coded state is again below 2^31; after one the decoder shifts bytes
//   in while x < 2^23. Each is at most two bytes (width >= 32, so
//   width * 2^15 >= 2^20).
// - The decoder takes the intervals in the order the model makes them, so the
//   encoder must code them last first. It keeps a block of RANS_BLOCK
//   intervals as their slots; when the block is full (and at the flush, for
//   the rest) it codes them backwards, both states from 2^23, into the far
//   end of the output's reserved room, writes the two final states in front,
//   four bytes each, highest first, the even intervals' first, and hands the
//   block's bytes over in order. The decoder counts intervals to find a
//   block's end, where both states must be 2^23 again, and reads the next
//   block's states there; after the last interval of the payload it checks
//   the last block's end the same way (coder_end_decoder). The flush writes
//   its block even when empty, so a decoder at a block's end always has
//   states to read and never reads past the payload.
// - The encoder holds the block's slots (CODER/rans_block.h): copies of it
//   share them, one at a time adding, and one that goes on apart from the
//   others takes its own.
// - There is no carry and nothing is held back. The decoder finds damage
//   only as a state outside [2^23, 2^31) read at a block's start, a state
//   other than 2^23 at a block's end, or (the decode loop's checks) a read
//   past the payload and a new byte's index past the unseen ones. Each of
//   its steps is the encoder's run backwards, so a payload that passes
//   these is the encoding of what it decodes to: damage that leaves both
//   chains in step with the encoder's by their block's end is the payload
//   of other bytes and decodes to them. A slot moved by whole intervals of
//   one width does that: another interval, the same state after it. The
//   first block's second state codes the first new byte's index (of 257)
//   and its low 16 bits reach the second's (of 256, each 256 slots), so
//   many changes to its last two bytes only name other byte values.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "CODER/coder_traits.h"
#include "CODER/rans_block.h"
#include "CODER/rans_slots.h"
#include "IOLIB/io_ramd.h"
#include "MODEL/coder_interface.h"
#include "MODEL/corrupt_input.h"

constexpr uint32_t RANS_STATE_LOW_BITS = 23;
constexpr uint32_t RANS_STATE_LOW = uint32_t{1} << RANS_STATE_LOW_BITS;
constexpr uint32_t RANS_STATE_END = uint32_t{1} << 31;
constexpr uint32_t RANS_STATES = 2;
constexpr uint32_t RANS_STATE_BYTES = 4;
constexpr uint32_t RANS_BLOCK_HEAD_BYTES = RANS_STATES * RANS_STATE_BYTES;  // the states in front of a block
constexpr uint32_t RANS_SHIFTS_PER_INTERVAL = 2;

struct rans {
    static constexpr const char* name = "rans";
    static constexpr coder_banner banner{"IOLIB/io_ramd", "CODER/rans", "MODEL/o0c_v2a"};
    static constexpr uint32_t max_overread = 0;
    static constexpr bool cold_encode_paths = true;  // MODEL/coder_interface.h
    static constexpr bool seen_byte_loop = true;  // MODEL/coder_interface.h
    static constexpr bool hard_cases_write_ff_runs = false;
    // The flush of every block of 2^16 intervals writes two states of 32
    // bits that started at 2^23: up to 32 - 23 = 9 bits of each are the
    // start's and the alignment's, the rest are coded information. Beside
    // that, at most 64 bits per block: 64 / 2^16 = 9.8e-4 bits per interval.
    // The slots' rounding costs less than 3.4e-7 bits per interval
    // (an error below 1 slot on intervals of 32 slots and more).
    static constexpr double growing_loss_bits = 1e-3;
    // The intervals of the block it holds live outside the object (rans_block).
    static constexpr size_t outside_state_bytes = RANS_BLOCK * sizeof(uint32_t);

    // The decoder: `state` decodes the next interval, `other` the one after.
    uint32_t state = RANS_STATE_LOW;
    uint32_t other = RANS_STATE_LOW;
    uint32_t kept = 0;  // the encoder: intervals of the block kept so far
    rans_block block;   // the encoder: those intervals
    uint32_t left = 0;  // the decoder: intervals left in the block

    void coder_init_encoder() {
        kept = 0;
        block.start_fill();
    }

    void coder_encode(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        const rans_interval slots = rans_slots_of(cum_freq, freq, tot_freq);
        block.for_adding(kept)[kept] = slots.start | (slots.width - 1) << 16;
        if (++kept == RANS_BLOCK) {
            write_block(kept);
            kept = 0;
            block.next_fill();
        }
    }

    void coder_flush() {
        write_block(kept);
        kept = 0;
        block.next_fill();
    }

    // The most bytes a block of n intervals takes.
    static constexpr uint32_t block_bytes(uint32_t n) {
        return RANS_BLOCK_HEAD_BYTES + RANS_SHIFTS_PER_INTERVAL * n;
    }

    // Codes the first n intervals kept, last first, into the end of the
    // reserved room, and appends them with the states in front.
    void write_block(uint32_t n) const {
        const uint32_t* const interval = block.kept_intervals();
        uint8_t* const end = out_stream_room() + block_bytes(n);
        uint8_t* p = end;
        // x is the state that interval k is coded on, y the other one (that
        // of k + 1, coded just before, and of k - 1, coded next).
        uint32_t x = RANS_STATE_LOW;
        uint32_t y = RANS_STATE_LOW;
        for (uint32_t k = n; k-- > 0;) {
            const uint32_t v = interval[k];
            const uint32_t start = v & 0xFFFF;
            const uint32_t width = (v >> 16) + 1;
            const uint32_t shift_from = width << (RANS_STATE_LOW_BITS + 8 - RANS_SLOT_BITS);
            // Zero, one or two bytes out, without a branch to mispredict:
            // both are stored, p steps back over those that count. The
            // states' room in front keeps p - 2 inside the block's room.
            const uint32_t out = uint32_t{x >= shift_from} + uint32_t{(x >> 8) >= shift_from};
            p[-1] = static_cast<uint8_t>(x);
            p[-2] = static_cast<uint8_t>(x >> 8);
            p -= out;
            x >>= 8 * out;
            x = (x / width << RANS_SLOT_BITS) + x % width + start;
            std::swap(x, y);
        }
        // y now holds the state of interval 0, the even one; it goes first.
        for (uint32_t s : {x, y}) {
            for (uint32_t i = 0; i < RANS_STATE_BYTES; ++i, s >>= 8) *--p = static_cast<uint8_t>(s);
        }
        put_bytes(p, static_cast<uint32_t>(end - p));
    }

    void coder_init_decoder() { read_states(); }

    void read_states() {
        state = read_state();
        other = read_state();
        left = RANS_BLOCK;
    }

    static uint32_t read_state() {
        uint32_t s = 0;
        for (uint32_t i = 0; i < RANS_STATE_BYTES; ++i) s = s << 8 | get_byte();
        if (s < RANS_STATE_LOW || s >= RANS_STATE_END) raise_corrupt_input();
        return s;
    }

    uint32_t coder_get_freq(uint32_t tot_freq) const { return rans_count_of(state & (RANS_SLOTS - 1), tot_freq); }

    void coder_decode_update(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        const rans_interval slots = rans_slots_of(cum_freq, freq, tot_freq);
        uint32_t s = slots.width * (state >> RANS_SLOT_BITS) + (state & (RANS_SLOTS - 1)) - slots.start;
        // Bytes to take: one per whole byte of leading zeros beyond the
        // first bit (the state is at least 128 * 32 = 2^12, so at most two).
        const uint32_t n = (static_cast<uint32_t>(std::countl_zero(s)) - 1) / 8;
        s = (s << (8 * n)) | get_bytes(n);
        state = other;
        other = s;
        if (--left == 0) {
            coder_end_decoder();
            read_states();
        }
    }

    // A block ends with both states where the encoder started them; the
    // decoder calls this at the end of the payload's last, partial block.
    void coder_end_decoder() const {
        if (state != RANS_STATE_LOW || other != RANS_STATE_LOW) raise_corrupt_input();
    }

    // Two intervals more and the block's flush; if they fill the block, the
    // states of the next, one interval and its flush as well.
    uint32_t output_reserve() const { return block_bytes(kept + 2) + block_bytes(1); }
};

static_assert(program_coder<rans>);
