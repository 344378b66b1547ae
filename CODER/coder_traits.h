// What a coder declares about itself for the generic tests, beside its code.
// The tests read these declarations and nothing else of a coder's state; a
// coder that declares nothing gets the strictest form of every generic test.
//
//   family           how the coder settles a carry (coder_family below);
//                    default: unstated, which the tests treat as a byte-wise
//                    coder whose hard cases show as long runs of 0xFF
//   hard_cases_write_ff_runs
//                    false for a coder whose payload shows nothing of its
//                    hard cases in runs of 0xFF bytes (one with no carry and
//                    no pending bits to wait for); default true: the tests
//                    then demand that steered sequences reach such runs
//   window()         coder_window: the encoder's interval in its current
//                    32-bit output window, so that tests can steer intervals
//                    around byte boundaries; without it they steer towards
//                    the top of each total instead
//   held()           coder_held: the bytes the encoder holds back behind
//                    `cache`; required of the held-byte families
//   flush_sum()      the carry_held_bytes family: the value the flush adds
//                    to the held-back bytes (bit 32 a carry into them)
//   renorm_bounds    std::array of the widths (in the units of
//                    window().range) below which the encoder's
//                    renormalisation takes one step more: the first shifts a
//                    byte (or holds one back), each further one shifts a
//                    byte more at once; the tests steer a share of exactly
//                    each bound - 1, bound and bound + 1. Required of a coder
//                    with a window.
//   narrowed(cum, freq, tot)
//                    coder_window: for a bitwise coder, the bounds a share
//                    narrows the encoder's interval to before its doubling
//                    steps (low, and high - low + 1)
//   renorm_points    with narrowed(): std::array of the positions against
//                    which the doubling steps are decided; the tests steer a
//                    share's low and its end to exactly each point - 1, point
//                    and point + 1. Required of the bitwise family.
//   checks_counts    true for a decoder that raises corrupt_input for a
//                    count at or above its total (one with divide-first
//                    bounds, where the top range % tot units of an interval
//                    of total tot belong to no count); it then shows window()
//                    and held(), so that tests can put a payload's value
//                    there; default false
//   growing_loss_bits
//                    the bits a coder may lose per interval against the
//                    ideal code, beyond its start and flush, for a coder
//                    whose design gives up more (one that cuts its range to
//                    avoid carries, say); default 1e-4, which every coder
//                    with full-width bounds keeps
//   outside_state_bytes
//                    bytes of state the coder keeps outside its object (a
//                    block it holds, say), which the bench adds to its
//                    sizeof in its memory figures; default 0
//
// The overread (max_overread) is part of the interface proper.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

enum class coder_family {
    unstated,
    bitwise_pending_bits,  // settles bits; an unsettled straddle is counted as pending bits
    pending_word,          // a 64-bit low whose upper word holds the next four bytes
    carry_held_bytes,      // a carry flag or bit; cache and 0xFF bytes held back for it
    deferred_carry,        // low wraps; the carry shows later as a settled top byte 0x00
};

struct coder_window {
    uint64_t low;    // the window's low end, a carry not yet written as bit 32
    uint32_t range;  // the interval's width
};

struct coder_held {
    bool holding;     // whether cache itself is held back
    uint32_t cache;   // the first held-back byte, as it was before any carry
    uint32_t behind;  // bytes held behind cache, each 0xFF until a carry
};

template <class C>
constexpr coder_family family_of() {
    if constexpr (requires { C::family; }) {
        return C::family;
    } else {
        return coder_family::unstated;
    }
}

template <class C>
constexpr bool hard_cases_write_ff_runs() {
    if constexpr (requires { C::hard_cases_write_ff_runs; }) {
        return C::hard_cases_write_ff_runs;
    } else {
        return true;
    }
}

template <class C>
constexpr bool checks_counts() {
    return requires { requires C::checks_counts; };  // false where not declared
}

template <class C>
constexpr double growing_loss_bits() {
    if constexpr (requires { C::growing_loss_bits; }) {
        return C::growing_loss_bits;
    } else {
        return 1e-4;
    }
}

template <class C>
concept has_window = requires(const C& c) {
    { c.window() } -> std::same_as<coder_window>;
};

template <class C>
concept has_renorm_bounds = requires {
    { C::renorm_bounds.size() } -> std::convertible_to<size_t>;
    { C::renorm_bounds[0] } -> std::convertible_to<uint32_t>;
};

template <class C>
concept has_narrowed = requires(const C& c, uint32_t v) {
    { c.narrowed(v, v, v) } -> std::same_as<coder_window>;
    { C::renorm_points.size() } -> std::convertible_to<size_t>;
    { C::renorm_points[0] } -> std::convertible_to<uint32_t>;
};

template <class C>
concept has_held_bytes = requires(const C& c) {
    { c.held() } -> std::same_as<coder_held>;
};

template <class C>
concept has_flush_sum = requires(const C& c) {
    { c.flush_sum() } -> std::same_as<uint64_t>;
};

// Whether C declares the views its family's tests, and those of what it
// checks, read.
template <class C>
constexpr bool traits_complete() {
    constexpr coder_family f = family_of<C>();
    if constexpr (checks_counts<C>() && !(has_window<C> && has_held_bytes<C>)) {
        return false;
    } else if constexpr (has_window<C> && !has_renorm_bounds<C>) {
        return false;
    } else if constexpr (f == coder_family::bitwise_pending_bits) {
        return has_narrowed<C>;
    } else if constexpr (f == coder_family::carry_held_bytes) {
        return has_held_bytes<C> && has_flush_sum<C>;
    } else if constexpr (f == coder_family::deferred_carry) {
        return has_held_bytes<C>;
    } else {
        return true;
    }
}
