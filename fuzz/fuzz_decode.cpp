// Fuzz target: arbitrary bytes decoded as a container by the coder that the
// first byte picks. Every input must end in a complete result or in
// corrupt_input; the sanitizers watch for reads past the input's zero tail,
// writes past the output and undefined behaviour on the way.
#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    with_selected_coder(data[0], [&]<class Coder>() {
        in_stream_load(data + 1, static_cast<uint32_t>(size - 1));
        try {
            decode_container<Coder>(data[0] >= LONG_DECODES ? LONG_DECODE_CAP : SHORT_DECODE_CAP);
        } catch (const corrupt_input&) {
            // the one expected failure; anything else escapes and is a finding
        }
    });
    return 0;
}
