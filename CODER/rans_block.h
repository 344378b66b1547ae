// The intervals a rans encoder keeps of the block it has not coded yet, and
// how copies of an encoder share them.
//
// Traps and invariants:
// - A block's intervals take 256 KiB, too much to copy with every copy of an
//   encoder (the model's loops run on a copy, the tests try bytes on copies
//   and drop them, the bench copies coders freely). So copies share one:
//   an encoder holds a handle to one of RANS_BLOCKS blocks in static
//   storage, which counts its holders, and coder_init_encoder gives an
//   encoder that holds none, or one that others hold, a free block of its
//   own. Encoders made apart therefore never meet; more than RANS_BLOCKS
//   blocks held at once is a failure to get memory (std::bad_alloc).
// - Static blocks reached by an index, not a heap block by a pointer, and
//   no test on the add's path: the compiler then sees an interval's store
//   land in the blocks and nowhere else, and the encode loop keeps the
//   speed it had with one process-wide block (docs/performance.md).
// - Of the holders of a block one at a time adds to it, its writer: a copy
//   of the writer becomes the writer in place of the one copied (a mutable
//   member of the handle), a copy of another holder is not. The model's
//   loops add on their copy and hand it back; a copy tried and dropped
//   leaves the block to its original, which adds after its own intervals
//   and so over nothing the copy kept that anyone still reads.
// - What breaks the rule: two holders that both go on adding, each over the
//   other's intervals; a copy that starts a new block over what its
//   original kept. A holder whose block has been started anew since it
//   kept its intervals (by coder_init_encoder on a copy; in a debug build
//   also by a block's end) stops the process with a message when it would
//   code them, and in a debug build every add by a holder that is not the
//   writer, while another holds the block, stops it: faults of the code
//   that drives the encoders, never of an input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

constexpr uint32_t RANS_BLOCK = uint32_t{1} << 16;  // intervals per block
// Blocks held apart at once: a program's one encoder, and the tests'
// encoders alive together.
constexpr uint32_t RANS_BLOCKS = 4;

namespace rans_blocks {
// Interval k of block b's fill at b * RANS_BLOCK + k: its first slot, and its
// width - 1 in the upper half (a width is 32 .. 2^16). One array, so that
// an interval's place is the block's start plus k. Defined in
// CODER/rans_block.cpp, not inline: a toolchain may store an inline
// variable's zeros in the program file (1 MiB in a Windows program), where
// one definition goes to zero-filled memory that the file does not hold.
extern uint32_t interval[RANS_BLOCKS * RANS_BLOCK];
struct block {
    uint32_t holders;  // handles to it; 0: free
    uint64_t fill;     // fills started on it
};
inline block store[RANS_BLOCKS];
constexpr uint32_t none = RANS_BLOCKS;
}  // namespace rans_blocks

class rans_block {
public:
    rans_block() = default;
    rans_block(const rans_block& o) : index_(o.index_), fill_(o.fill_), role_(o.take_role()) { hold(); }
    rans_block& operator=(const rans_block& o) {
        if (this != &o) {
            release();
            index_ = o.index_;
            fill_ = o.fill_;
            role_ = o.take_role();
            hold();
        }
        return *this;
    }
    ~rans_block() { release(); }

    // coder_init_encoder: a block to write from its start, this holder's
    // own unless it is the writer of the one it holds. Throws std::bad_alloc.
    void start_fill() {
        if (index_ == rans_blocks::none || (role_ == role::sharing && rans_blocks::store[index_].holders > 1)) {
            take_free_block();
        }
        fill_ = ++rans_blocks::store[index_].fill;
        role_ = role::writing;
    }

    // Where the interval after the first `kept` of the fill goes:
    // interval[kept].
    uint32_t* for_adding([[maybe_unused]] uint32_t kept) {
#if !defined(NDEBUG)
        if (role_ != role::writing) [[unlikely]] check_adding(kept);
#endif
        return rans_blocks::interval + index_ * RANS_BLOCK;
    }

    // The intervals kept, to code them; none before the first fill.
    const uint32_t* kept_intervals() const {
        if (index_ == rans_blocks::none) return nullptr;
        if (rans_blocks::store[index_].fill != fill_) [[unlikely]] {
            fail("rans: a copy of this encoder started a new block over the intervals it kept");
        }
        return rans_blocks::interval + index_ * RANS_BLOCK;
    }

    // The block is coded; the next interval starts a new fill.
    void next_fill() {
        if (role_ == role::writing) role_ = role::fill_over;
    }

private:
    enum class role : uint8_t {
        sharing,    // holds the block, or none, and is not its writer
        writing,    // the writer, adding after its kept intervals
        fill_over,  // the writer, whose next interval starts a new fill
    };

    role take_role() const {
        const role r = role_;
        role_ = role::sharing;
        return r;
    }

    void hold() const {
        if (index_ != rans_blocks::none) ++rans_blocks::store[index_].holders;
    }
    void release() const {
        if (index_ != rans_blocks::none) --rans_blocks::store[index_].holders;
    }

    void take_free_block() {
        uint32_t free = 0;
        while (free < RANS_BLOCKS && rans_blocks::store[free].holders != 0) ++free;
        if (free == RANS_BLOCKS) throw std::bad_alloc();
        release();
        index_ = free;
        hold();
    }

#if !defined(NDEBUG)
    // An add by a holder that is not the writer: the first of the writer's
    // next fill, or one by a holder whose copies are gone.
    void check_adding(uint32_t kept) {
        if (role_ == role::fill_over) {
            fill_ = ++rans_blocks::store[index_].fill;
        } else if (index_ == rans_blocks::none || rans_blocks::store[index_].holders > 1) {
            fail("rans: two encoders add to one block of intervals");
        } else if (kept == 0) {
            fill_ = ++rans_blocks::store[index_].fill;
        } else {
            (void)kept_intervals();
        }
        role_ = role::writing;
    }
#endif

    [[noreturn, gnu::noinline, gnu::cold]] static void fail(const char* message) {
        std::fprintf(stderr, "%s\n", message);
        std::abort();
    }

    uint32_t index_ = rans_blocks::none;  // in rans_blocks::store
    uint64_t fill_ = 0;                   // the fill of the block whose intervals this holder kept
    mutable role role_ = role::sharing;
};
