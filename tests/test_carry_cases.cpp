// Carries and held-back bytes of the carry-handling coders, reached by
// steering their operations directly, and the decoders' answer to damaged or
// cut payloads.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "CODER/encode_on_copy.h"
#include "tests/interval_harness.h"

namespace {

// Flushes `e` and checks the bytes against the state it flushed.
template <class Coder>
void check_flush(interval_encoder<Coder>& e, const interval_list& list) {
    const coder_held held = e.coder.held();
    const uint64_t sum = e.coder.flush_sum();
    uint32_t written = out_stream.len;
    bytes payload = e.flush();
    bytes flushed(payload.begin() + written, payload.end());
    EXPECT_EQ(hex(flushed), hex(flushed_digits(held, sum)));
    EXPECT_TRUE(decodes_back<Coder>(payload, list));
}

template <class Coder>
class FlushCarry : public ::testing::Test {};
using flush_carry_coders = coders_where<of_family<coder_family::carry_held_bytes>::test>;
TYPED_TEST_SUITE(FlushCarry, flush_carry_coders, by_coder_name);

// Every flush writes the held-back bytes and the final low (vorkade: low + 1)
// with the carry added (the coder's flush_sum); among the states met, some
// flush a carry through held-back 0xFF bytes.
TYPED_TEST(FlushCarry, FlushWritesHeldBytesAndLowWithTheCarry) {
    int carries_through_held = 0;
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        interval_source source(seed, 95);
        interval_encoder<TypeParam> e;
        interval_list list;
        for (size_t n = 0; n < 1 + seed % 60; ++n) {
            list.push_back(source.next(e.coder));
            e.encode(list.back());
        }
        if (e.coder.flush_sum() >> 32 != 0 && e.coder.held().behind != 0) ++carries_through_held;
        check_flush(e, list);
    }
    EXPECT_GT(carries_through_held, 0);
}

// An interval after which vorkade's low is 0xFFFFFFFF without a shift, so
// that the +1 of the flush passes 2^32: searched over the totals from
// steered states.
std::optional<interval> interval_to_all_ones_low(const vorkade& c) {
    const coder_window w = c.window();
    if (w.low >= 0xFFFFFFFF) return std::nullopt;  // a carry waits, or low is there already
    uint64_t step = 0xFFFFFFFEu - w.low;  // the q1 that gives low = 0xFFFFFFFF
    if (step >= w.range) return std::nullopt;
    for (uint32_t tot = 2; tot <= 2048; ++tot) {
        uint64_t cum = (step * tot + w.range - 1) / w.range;
        if (cum >= tot || cum * w.range / tot != step) continue;
        interval i{static_cast<uint32_t>(cum), static_cast<uint32_t>(tot - cum), tot};
        const vorkade trial =
            encode_on_copy(c, [&](vorkade& t) { t.coder_encode(i.cum_freq, i.freq, i.tot_freq); }).coder;
        if (trial.window().low == 0xFFFFFFFF) return i;  // a shift would have left the low byte 0
    }
    return std::nullopt;
}

// Steered intervals from `seed`, then the one after which vorkade's low is
// 0xFFFFFFFF with no carry waiting; none where the search finds none.
std::optional<interval_list> list_to_all_ones_low(uint64_t seed) {
    interval_source source(seed, 95);
    interval_encoder<vorkade> e;
    interval_list list;
    for (size_t n = 0; n < 80; ++n) {
        if (auto last = interval_to_all_ones_low(e.coder); last && n > 2) {
            list.push_back(*last);
            return list;
        }
        list.push_back(source.next(e.coder));
        e.encode(list.back());
    }
    return std::nullopt;
}

TEST(VorkadeFlush, PlusOnePassing2To32CarriesIntoHeldBytes) {
    int found = 0;
    for (uint64_t seed = 1; seed <= 200 && found < 5; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::optional<interval_list> list = list_to_all_ones_low(seed);
        if (!list) continue;
        interval_encoder<vorkade> e;
        for (const interval& i : *list) e.encode(i);
        ASSERT_EQ(e.coder.window().low, 0xFFFFFFFFu);  // and no carry waits
        check_flush(e, *list);
        // The payload ends with the four bytes of low + 1 = 2^32.
        bytes payload = interval_encoder<vorkade>::written();
        EXPECT_EQ(hex(bytes(payload.end() - 4, payload.end())), "00 00 00 00");
        ++found;
    }
    EXPECT_GT(found, 0);
}

// From low = 0xFFFFFFFF, low + q1 + 1 passes 2^32 for every interval and
// comes out as q1 itself: the one sum at which the carry test must compare
// with q1 + 1, not q1. A lost carry decodes wrongly.
TEST(VorkadeCarry, EveryIntervalAfterAnAllOnesLowCarries) {
    const interval next[] = {{0, 1, 1}, {0, 1, 2}, {1, 1, 2}, {100, 7, 2048}, {2047, 1, 2048}, {256, 1, 257}};
    int found = 0;
    for (uint64_t seed = 1; seed <= 200 && found < 5; ++seed) {
        std::optional<interval_list> steered = list_to_all_ones_low(seed);
        if (!steered) continue;
        ++found;
        for (const interval& i : next) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", then " << i);
            interval_list list = *steered;
            list.push_back(i);
            EXPECT_TRUE(decodes_back<vorkade>(encode_intervals<vorkade>(list), list));
        }
    }
    EXPECT_GT(found, 0);
}

TEST(VorkadeFlush, PlusOneWithoutCarry) {
    interval_encoder<vorkade> e;
    interval_list list = {{0, 1, 1}, {97, 1, 257}};
    for (const interval& i : list) e.encode(i);
    ASSERT_EQ(e.coder.window().low, 0x9F60A000u);
    check_flush(e, list);
    EXPECT_EQ(hex(interval_encoder<vorkade>::written()), "00 60 9F 60 A0 01");
}

template <class Coder>
class HeldBytes : public ::testing::Test {};
using held_bytes_coders =
    coders_where<of_family<coder_family::carry_held_bytes, coder_family::deferred_carry>::test>;
TYPED_TEST_SUITE(HeldBytes, held_bytes_coders, by_coder_name);

// A run of k >= 3 bytes held back behind cache settles as cache + 1 and k
// bytes 0x00 (a carry came) or as cache and k bytes 0xFF (none came); both
// must happen over the steered sequences, and every sequence decodes back.
TYPED_TEST(HeldBytes, RunsSettleWithAndWithoutCarry) {
    constexpr uint32_t min_run = 3;
    int with_carry = 0;
    int without_carry = 0;
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        interval_source source(seed, 95);
        interval_encoder<TypeParam> e;
        interval_list list;
        for (size_t n = 0; n < 2000; ++n) {
            const coder_held before = e.coder.held();
            uint32_t written = out_stream.len;
            list.push_back(source.next(e.coder));
            e.encode(list.back());
            uint32_t k = before.behind;
            if (!before.holding || k < min_run || out_stream.len == written) continue;
            ASSERT_GE(out_stream.len - written, k + 1);
            bytes settled(out_stream.data + written, out_stream.data + written + k + 1);
            bool carry = settled[0] != before.cache;
            bytes expected(k + 1, carry ? 0x00 : 0xFF);
            expected[0] = static_cast<uint8_t>(before.cache + (carry ? 1 : 0));
            ASSERT_EQ(hex(settled), hex(expected)) << "interval " << n;
            ++(carry ? with_carry : without_carry);
        }
        ASSERT_TRUE(decodes_back<TypeParam>(e.flush(), list));
    }
    EXPECT_GT(with_carry, 0);
    EXPECT_GT(without_carry, 0);
}

// trevanok: a carry that the last interval left in bit 32 of low goes out with
// the first flush shift, onto cache and the held-back 0xFF bytes.
TEST(TrevanokFlush, CarryLeftByTheLastIntervalGoesOutFirst) {
    int found = 0;
    for (uint64_t seed = 1; seed <= 300 && found < 5; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        interval_source source(seed, 95);
        interval_encoder<trevanok> e;
        interval_list list;
        for (size_t n = 0; n < 200; ++n) {
            list.push_back(source.next(e.coder));
            e.encode(list.back());
            if (e.coder.window().low >> 32 == 1) {
                uint32_t cache = e.coder.held().cache;
                uint32_t written = out_stream.len;
                check_flush(e, list);
                EXPECT_EQ(interval_encoder<trevanok>::written().at(written), static_cast<uint8_t>(cache + 1));
                ++found;
                break;
            }
        }
    }
    EXPECT_GT(found, 0);
}

// trevanok: the window at a shift exactly 0xFFFFFFFF (no carry, top byte
// 0xFF) is the largest value that must be held back, as a later carry turns
// its 0xFF into 0x00 and reaches cache. Found over steered states: an
// interval of one count, r = range / tot, whose cum * r takes low there
// with a range below 2^24, so that a shift follows at once.
std::optional<interval> interval_to_all_ones_window(const trevanok& c) {
    const coder_window w = c.window();
    if (w.low > 0xFFFFFFFF) return std::nullopt;  // a carry waits
    const uint64_t step = 0xFFFFFFFF - w.low;
    for (uint32_t tot = 2; tot <= 2048; ++tot) {
        const uint32_t r = w.range / tot;
        if (r == 0 || r >= (uint32_t{1} << 24) || step % r != 0 || step / r >= tot) continue;
        return interval{static_cast<uint32_t>(step / r), 1, tot};
    }
    return std::nullopt;
}

TEST(TrevanokShift, AllOnesWindowIsHeldForACarry) {
    int found = 0;
    for (uint64_t seed = 1; seed <= 2000 && found < 5; ++seed) {
        interval_source source(seed, 95);
        interval_encoder<trevanok> e;
        interval_list list;
        for (size_t n = 0; n < 60; ++n) {
            if (std::optional<interval> last = interval_to_all_ones_window(e.coder); last && n > 2) {
                SCOPED_TRACE(testing::Message() << "seed " << seed << ", then " << *last);
                const uint32_t behind = e.coder.held().behind;
                list.push_back(*last);
                e.encode(*last);
                EXPECT_GT(e.coder.held().behind, behind);  // the 0xFF byte held, not written
                // Half the range, added to a low of at least 0xFFFFFF00: a carry.
                list.push_back({1, 1, 2});
                EXPECT_TRUE(decodes_back<trevanok>(encode_intervals<trevanok>(list), list));
                ++found;
                break;
            }
            list.push_back(source.next(e.coder));
            e.encode(list.back());
        }
    }
    EXPECT_GT(found, 0);
}

TEST(KolmLbDecoder, AllOnesPayloadFailsBeforeAnyByte) {
    for (uint32_t length : {1u, 2u, 1000u}) {
        SCOPED_TRACE(testing::Message() << "stored length " << length);
        EXPECT_THROW(decode_payload<kolm_lb>(from_hex("FF FF FF FF"), length), corrupt_input);
        EXPECT_EQ(out_stream.len, 0u);
    }
}

template <class Coder>
class CheckedCounts : public ::testing::Test {};
template <class Coder>
using declares_checked_counts = std::bool_constant<checks_counts<Coder>()>;
using checked_count_coders = coders_where<declares_checked_counts>;
TYPED_TEST_SUITE(CheckedCounts, checked_count_coders, by_coder_name);

// The top range % tot units of an interval of total tot belong to no count.
// Payloads made of the bytes that steered intervals wrote and, in place of
// the flush, the digits of a value chosen there: the unit below those units
// decodes as the last count, tot - 1, and a value among them must fail. With
// no model behind the intervals, only the count check can fail it.
TYPED_TEST(CheckedCounts, CountAtTheTotalFailsAndTheOneBelowDecodes) {
    const uint32_t totals[] = {2, 3, 255, 256, 257, 2047, 2048};
    int cases = 0;
    int held_cases = 0;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        interval_source source(seed, 95);
        interval_encoder<TypeParam> e;
        interval_list list;
        for (size_t n = 0; n < 60; ++n) {
            const coder_window w = e.coder.window();
            const bytes written = interval_encoder<TypeParam>::written();
            for (uint32_t tot : totals) {
                const uint64_t unowned = w.range % tot;
                if (unowned == 0) continue;
                const uint64_t first_unowned = w.low + w.range - unowned;
                const struct {
                    uint64_t value;
                    bool corrupt;
                } values[] = {{first_unowned - 1, false}, {first_unowned, true}, {w.low + w.range - 1, true}};
                for (const auto& v : values) {
                    SCOPED_TRACE(testing::Message() << "seed " << seed << ", after " << n << " intervals, total "
                                                    << tot << ", value " << v.value - w.low << " above low");
                    bytes payload = written;
                    const bytes tail = flushed_digits(e.coder.held(), v.value);
                    payload.insert(payload.end(), tail.begin(), tail.end());
                    load_input(payload);
                    TypeParam d{};
                    d.coder_init_decoder();
                    ASSERT_TRUE(decodes_each(d, list));
                    if (v.corrupt) {
                        EXPECT_THROW(d.coder_get_freq(tot), corrupt_input);
                    } else {
                        EXPECT_EQ(d.coder_get_freq(tot), tot - 1);
                    }
                }
                ++cases;
                if (e.coder.held().holding) ++held_cases;
            }
            list.push_back(source.next(e.coder));
            e.encode(list.back());
        }
    }
    EXPECT_GT(cases, 1000);
    EXPECT_GT(held_cases, 0);  // where a carry into the held bytes spells the value
}

template <class Coder>
class Truncation : public ::testing::Test {};
template <class Coder>
using reads_exactly_its_payload = std::bool_constant<Coder::max_overread == 0>;
using exact_reading_coders = coders_where<reads_exactly_its_payload>;
TYPED_TEST_SUITE(Truncation, exact_reading_coders, by_coder_name);

// These decoders read exactly the payload, so every cut, down to nothing, is
// a corrupt input for the decode loop.
TYPED_TEST(Truncation, EveryCutIsCorruptInput) {
    std::mt19937_64 rng(7);
    bytes random_bytes(300);
    for (uint8_t& b : random_bytes) b = static_cast<uint8_t>(rng());
    const bytes inputs[] = {to_bytes("abracadabra"), random_bytes, bytes(2000, 0x7A),
                            to_bytes("the quick brown fox jumps over the lazy dog, again and again")};
    for (const bytes& input : inputs) {
        bytes payload = encode_payload<TypeParam>(input);
        for (size_t cut = 0; cut < payload.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "input of " << input.size() << " bytes, cut to " << cut << " of "
                                            << payload.size());
            bytes part(payload.begin(), payload.begin() + cut);
            EXPECT_THROW(decode_payload<TypeParam>(part, static_cast<uint32_t>(input.size())), corrupt_input);
        }
    }
}

}  // namespace
