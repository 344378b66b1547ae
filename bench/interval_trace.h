// The model's interval stream for one input, recorded once outside the timed
// runs: what every coder is handed, so that a coder can be timed on it with
// no model, and the ideal code length of the input can be computed from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "MODEL/coder_interface.h"

// One coded interval: [cum, cum + freq) of tot. No total a coder is handed
// passes CODER_MAX_TOTAL, so 16 bits hold every field.
struct coded_interval {
    uint16_t cum;
    uint16_t freq;
    uint16_t tot;
};
static_assert(CODER_MAX_TOTAL <= std::numeric_limits<uint16_t>::max(), "a trace's fields hold every total");

using interval_trace = std::vector<coded_interval>;

// The intervals the model's encode loop hands to a coder for the input that
// in_stream holds, from its start; in_stream is rewound afterwards.
interval_trace record_intervals();

// The information content of the stream, sum of log2(tot / freq) over every
// interval, in bits: the length no coder of these intervals can go below on
// average. Summed from exact counts per value, so a long stream does not
// pile up rounding error term by term.
double ideal_bits(const interval_trace& trace);

// The same for the first `end` intervals, for each of `ends` (ascending).
std::vector<double> ideal_bits_at(const interval_trace& trace, const std::vector<size_t>& ends);

// What every coder's loss split on this stream is fitted against, the same
// for all coders and so worked out once per input: the ends of the stream
// where the loss is taken (loss_checkpoints) and the ideal bits at each.
struct loss_reference {
    std::vector<size_t> ends;
    std::vector<double> ideal_bits;
};
loss_reference loss_reference_of(const interval_trace& trace);
