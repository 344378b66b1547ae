// Drives a coder's operations directly with interval sequences, without the
// model, through the process-wide streams: encoding step by step, the check
// that a payload decodes back, and a source of intervals that keep the
// window's byte boundary inside. The typed lists of coders it is used with
// are tests/typed_coders.h.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <tuple>
#include <vector>

#include "CODER/all_coders.h"
#include "CODER/encode_on_copy.h"
#include "IOLIB/io_ramd.h"
#include "tests/coder_harness.h"
#include "tests/recording_coder.h"
#include "tests/typed_coders.h"


// Encoding step by step, so that a test can look at the state in between.
template <class Coder>
struct interval_encoder {
    Coder coder{};

    explicit interval_encoder(uint32_t capacity = 1024) {
        out_stream_allocate(capacity);
        coder.coder_init_encoder();
    }

    void encode(const interval& i) {
        out_stream_reserve(coder.output_reserve());
        coder.coder_encode(i.cum_freq, i.freq, i.tot_freq);
    }

    bytes flush() {
        out_stream_reserve(coder.output_reserve());
        coder.coder_flush();
        return written();
    }

    static bytes written() { return bytes(out_stream.data, out_stream.data + out_stream.len); }
};

template <class Coder>
bytes encode_intervals(const interval_list& list) {
    interval_encoder<Coder> e(static_cast<uint32_t>(list.size()) + 64);
    for (const interval& i : list) e.encode(i);
    return e.flush();
}

// Decodes `list` with `coder`, set up as a decoder on in_stream: every count
// must lie in its interval, and the decoder must read no more than the input
// plus max_overread. Spread: with the update the model takes where no byte
// dominates (coder_decode_update_spread), for every interval.
template <class Coder, bool Spread = false>
::testing::AssertionResult decodes_each(Coder& coder, const interval_list& list) {
    const uint64_t read_limit = uint64_t{in_stream.len} + Coder::max_overread;
    for (size_t n = 0; n < list.size(); ++n) {
        const interval& i = list[n];
        // Checked before every interval, long before the zero tail runs out.
        if (in_stream.pos > read_limit) {
            return ::testing::AssertionFailure() << "read " << in_stream.pos << " of " << in_stream.len
                                                 << " payload bytes before interval " << n;
        }
        uint32_t count = coder.coder_get_freq(i.tot_freq);
        if (count < i.cum_freq || count >= i.cum_freq + i.freq) {
            return ::testing::AssertionFailure() << "interval " << n << " [" << i.cum_freq << ", "
                                                 << i.cum_freq + i.freq << ") of " << i.tot_freq
                                                 << " decoded as count " << count;
        }
        if constexpr (Spread) {
            coder.coder_decode_update_spread(i.cum_freq, i.freq, i.tot_freq);
        } else {
            coder.coder_decode_update(i.cum_freq, i.freq, i.tot_freq);
        }
    }
    return ::testing::AssertionSuccess();
}

// Decodes `list` back from `payload` (decodes_each), reading exactly the
// payload when max_overread is 0.
template <class Coder, bool Spread = false>
::testing::AssertionResult decodes_back(const bytes& payload, const interval_list& list) {
    load_input(payload);
    Coder coder{};
    coder.coder_init_decoder();
    if (::testing::AssertionResult each = decodes_each<Coder, Spread>(coder, list); !each) return each;
    const uint64_t read_limit = uint64_t{in_stream.len} + Coder::max_overread;
    if (in_stream.pos > read_limit || (Coder::max_overread == 0 && in_stream.pos != in_stream.len)) {
        return ::testing::AssertionFailure() << "read " << in_stream.pos << " of " << payload.size()
                                             << " payload bytes";
    }
    return ::testing::AssertionSuccess();
}

// What a flush writes of the held-back bytes and the final four: the
// big-endian digits of cache (where it is held), `held.behind` bytes 0xFF and
// four bytes 00, plus `add` (below 2^33: bit 32 a carry into the held
// bytes).
inline bytes flushed_digits(const coder_held& held, uint64_t add) {
    bytes digits(held.holding ? 1 + held.behind : 0, 0xFF);
    if (held.holding) digits[0] = static_cast<uint8_t>(held.cache);
    for (int i = 0; i < 4; ++i) digits.push_back(0);
    uint64_t carry = add;
    for (size_t i = digits.size(); i-- > 0 && carry != 0;) {
        uint64_t sum = digits[i] + (carry & 0xFF);
        digits[i] = static_cast<uint8_t>(sum);
        carry = (carry >> 8) + (sum >> 8);
    }
    return digits;
}

// Whether the interval holds `point` (in window units) strictly inside.
inline bool holds(const coder_window& w, uint64_t point) { return w.low < point && w.low + w.range > point; }

constexpr uint64_t WINDOW_TOP = uint64_t{1} << 32;
constexpr uint64_t TOP_BYTE_UNIT = uint64_t{1} << 24;

// The byte boundary that intervals are kept around: the window top once the
// interval holds it, else the first multiple of 2^24 above low. Kept inside
// while range falls below 2^24, the boundary becomes the window top with the
// next shift, and from then on every shift moves out a 0xFF that a later
// carry may still turn into 0x00: a run of held-back 0xFF bytes, or an
// all-ones pending word.
inline uint64_t target_boundary(const coder_window& w) {
    if (holds(w, WINDOW_TOP)) return WINDOW_TOP;
    return (w.low / TOP_BYTE_UNIT + 1) * TOP_BYTE_UNIT;
}

// Random intervals as the model can produce them (totals 1..2048, index totals
// 2..257, freq >= 1). A share `top_percent` of them keeps the top of the window
// inside the interval (for a coder that shows no window: reaches the top of
// the total) for a while; then an ordinary interval settles what the run held
// back, with a carry when it lies above that top, without one when below.
class interval_source {
public:
    interval_source(uint64_t seed, uint32_t top_percent) : rng_(seed), top_percent_(top_percent) {}

    template <class Coder>
    interval next(const Coder& coder) {
        if (pick(100) < top_percent_) {
            if constexpr (has_window<Coder>) {
                interval i{};
                if (keeps_boundary(coder, i)) return i;
            }
            uint32_t tot = 2 + pick(2047);
            uint32_t freq = 1 + pick((tot + 7) / 8);
            return {tot - freq, freq, tot};
        }
        return any_interval();
    }

private:
    interval any_interval() {
        uint32_t tot = pick(2) == 0 ? 1 + pick(2048) : 2 + pick(256);
        uint32_t freq = 1 + pick(pick(4) == 0 ? tot : (tot + 15) / 16);
        return {pick(tot - freq + 1), freq, tot};
    }

    // Trial encodes on a copy; whatever a trial writes is dropped again.
    template <class Coder>
    static bool keeps(const Coder& coder, const interval& i, uint64_t boundary) {
        const coder_window w = encode_on_copy(coder, [&](Coder& trial) {
                                   trial.coder_encode(i.cum_freq, i.freq, i.tot_freq);
                               }).coder.window();
        return holds(w, WINDOW_TOP) || holds(w, boundary);
    }

    // An interval that keeps the target boundary inside: the count at its
    // position, found next to the proportional estimate, then widened when
    // the wider share still keeps it.
    template <class Coder>
    bool keeps_boundary(const Coder& coder, interval& found) {
        const coder_window w = coder.window();
        uint64_t boundary = target_boundary(w);
        if (!holds(w, boundary)) return false;
        uint32_t tot = pick(2) == 0 ? 2 + pick(2047) : 2 + pick(256);
        uint64_t estimate = (boundary - w.low) * tot / w.range;
        for (uint64_t c = estimate == 0 ? 0 : estimate - 1; c <= estimate + 1 && c < tot; ++c) {
            interval one{static_cast<uint32_t>(c), 1, tot};
            if (!keeps(coder, one, boundary)) continue;
            uint32_t below = pick(std::min<uint32_t>(one.cum_freq, 4) + 1);
            uint32_t above = pick(std::min<uint32_t>(tot - one.cum_freq - 1, 4) + 1);
            interval wide{one.cum_freq - below, 1 + below + above, tot};
            found = keeps(coder, wide, boundary) ? wide : one;
            return true;
        }
        return false;
    }

    uint32_t pick(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

    std::mt19937_64 rng_;
    uint32_t top_percent_;
};

// `n` intervals from `source`, each drawn against the encoder's state, and
// the payload they give.
template <class Coder>
std::pair<interval_list, bytes> encode_from(interval_source& source, size_t n) {
    interval_encoder<Coder> e(static_cast<uint32_t>(n) + 64);
    interval_list list;
    list.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        list.push_back(source.next(e.coder));
        e.encode(list.back());
    }
    return {list, e.flush()};
}
