#include "bench/interval_trace.h"

#include <cmath>

#include "CODER/no_op_coder.h"
#include "IOLIB/io_ramd.h"
#include "MODEL/o0c_v2a.h"
#include "bench/loss_split.h"

namespace {

// A coder that writes nothing and keeps every interval it is given; room for
// two intervals per input byte (a new byte takes the escape and its index).
struct interval_recorder : no_op_coder {
    coded_interval* cursor = nullptr;

    void coder_encode(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        *cursor++ = {static_cast<uint16_t>(cum_freq), static_cast<uint16_t>(freq), static_cast<uint16_t>(tot_freq)};
    }
};

static_assert(order0_coder<interval_recorder>);

}  // namespace

interval_trace record_intervals() {
    interval_trace trace(2 * size_t{in_stream.len});
    interval_recorder recorder;
    recorder.cursor = trace.data();
    in_stream_rewind();
    encode_file(recorder);
    in_stream_rewind();
    trace.resize(static_cast<size_t>(recorder.cursor - trace.data()));
    return trace;
}

double ideal_bits(const interval_trace& trace) { return ideal_bits_at(trace, std::vector<size_t>{trace.size()}).back(); }

std::vector<double> ideal_bits_at(const interval_trace& trace, const std::vector<size_t>& ends) {
    // sum log2(tot / freq) = sum over values v of (times v was a total -
    // times v was a freq) * log2 v: exact integer counts, one logarithm each.
    std::vector<int64_t> net(size_t{UINT16_MAX} + 1, 0);
    std::vector<double> bits_at;
    size_t next = 0;
    for (size_t end : ends) {
        for (; next < end; ++next) {
            ++net[trace[next].tot];
            --net[trace[next].freq];
        }
        double bits = 0;
        for (size_t v = 2; v < net.size(); ++v) {
            if (net[v] != 0) bits += static_cast<double>(net[v]) * std::log2(static_cast<double>(v));
        }
        bits_at.push_back(bits);
    }
    return bits_at;
}

loss_reference loss_reference_of(const interval_trace& trace) {
    loss_reference r;
    r.ends = loss_checkpoints(trace.size());
    r.ideal_bits = ideal_bits_at(trace, r.ends);
    return r;
}
